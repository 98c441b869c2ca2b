// Chatterbox passes. At real geometry (token models with random weights written
// at start by tools/make_chatterbox_bench_models.py into a scratch folder; the
// flow and vocoder are the fixtures, whose shapes are the real ones), per
// sampled token: the loop's time outside the runtime's Run next to one decode
// step, the prediction call's own cost (inputs, states, outputs by name), the
// step's share spent writing "state_out", and the peak resident memory a pass
// adds. On the fixture sets: real-time factor and pipeline time over the time
// inside the four models. Run on cores 0-1: taskset -c 0 build/release/bench/tts_chatterbox_bench

#include "ombrisonic/tts/chatterbox/ChatterboxNanoSynthesizer.h"
#include "ombrisonic/tts/chatterbox/ChatterboxSynthesizer.h"

#include "TestSupport.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace {

using namespace ombrisonic;
namespace fs = std::filesystem;
using platform::ml::Model;

// Passed to the model-writing script as its last argument. The number of tokens really sampled is
// not assumed from it; reportRealGeometry takes that from each result.
constexpr int kBenchTokens = 100;

// One folder for the whole process, created on first use. The generated models lie in one
// subfolder per engine, and the small tokenizer files go directly into it.
const tvtest::ScratchDir& benchFolder() {
    static const tvtest::ScratchDir folder;
    return folder;
}

// Runs the script at most once per process and remembers the outcome, failures included, so the
// second real-geometry benchmark neither writes the models again nor retries. It must have
// returned true before benchModel is called.
bool benchModelsWritten() {
    static const bool written = [] {
        // Only standard output is discarded; the script's error messages still reach the terminal
        // and explain a skipped benchmark.
        const std::string command = std::string("/usr/bin/python3 ") + TV_TOOLS_DIR +
                                    "/make_chatterbox_bench_models.py " + benchFolder().path().string() + " " +
                                    std::to_string(kBenchTokens) + " >/dev/null";
        return std::system(command.c_str()) == 0;
    }();
    return written;
}

// The temporary stream is closed at the end of the statement, so the file is complete when the
// next line opens it. Binary mode keeps line ends as written.
void writeBenchText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Fills a rows by cols table, stored row after row, with small random values around 0. The
// generator is shared by reference and advances with each value, so adding, resizing or reordering
// tables changes the contents of those built later.
ChatterboxTables::Table benchTable(std::int64_t rows, std::int64_t cols, std::mt19937& random) {
    std::normal_distribution<float> normal(0.0F, 0.02F);
    ChatterboxTables::Table table{rows, cols, std::vector<float>(static_cast<std::size_t>(rows * cols))};
    for (auto& value : table.values) value = normal(random);
    return table;
}

// Builds a made-up voice whose width follows the token models: 34 conditioning rows of `hidden`
// values, 10 prompt tokens with 20 feature rows of 80, and a constant embedding of 192 values.
std::shared_ptr<ChatterboxTables::Vurer> benchVoice(std::int64_t hidden, std::mt19937& random) {
    auto voice = std::make_shared<ChatterboxTables::Vurer>();
    voice->condEmb = benchTable(34, hidden, random);
    voice->promptTokens.assign(10, 100);
    voice->promptFeat = benchTable(20, 80, random);
    voice->embedding.assign(192, 0.1F);
    return voice;
}

// Opens a model the script wrote, for example multilingual/decode.onnx below the scratch folder.
std::shared_ptr<Model> benchModel(const std::string& engine, const std::string& name) {
    return Model::load(benchFolder() / engine / name);
}

// Assembles a full model set. realGeometry chooses the generated full-width token models or the
// small fixtures; flow and vocoder are the same fixtures either way. The tables must be as wide as
// the chosen token models, which is why `hidden` is settled before any table is built.
ChatterboxModels multilingualModels(bool realGeometry) {
    ChatterboxModels models;
    const auto fixtures = tvtest::fixturePath("tts/chatterbox/multilingual");
    // A fixed seed gives the same tables in each run, so timings are taken on equal inputs.
    std::mt19937 random(3);
    const std::int64_t hidden = realGeometry ? ChatterboxConstants::hiddenSize : 8;
    if (realGeometry) {
        models.prefill = benchModel("multilingual", "prefill.onnx");
        models.decode = benchModel("multilingual", "decode.onnx");
    } else {
        models.prefill = Model::load(fixtures / "T3-Prefill-T256-M1024-fp16.onnx");
        models.decode = Model::load(fixtures / "T3-Decode-M1024-fp16-stateful.onnx");
        // Set just for the fixtures; with the generated models the default geometry stays in
        // place.
        models.geometry = {8, 2, 1, 2};
    }
    models.flow = Model::load(fixtures / "Flow-N500-fp16.onnx");
    models.vocoder = Model::load(fixtures / "HiFT-T1000-fp16.onnx");
    const auto tokenizer = benchFolder() / "grapheme.json";
    // A tiny vocabulary that covers the letters and the language tag the passes below use: "a" is
    // 3, "b" is 4 and "[en]" is 5.
    writeBenchText(tokenizer,
                   R"({"model":{"vocab":{"[UNK]":1,"a":3,"b":4},"merges":[]},"added_tokens":[{"id":5,"content":"[en]"}]})");
    models.assets.tokenizer = std::make_shared<ChatterboxTokenizer>(tokenizer);
    auto tables = std::make_shared<ChatterboxTables>();
    tables->textEmb = benchTable(2454, hidden, random);
    tables->speechEmb = benchTable(8194, hidden, random);
    tables->textPos = benchTable(256, hidden, random);
    tables->speechPos = benchTable(1024, hidden, random);
    if (!realGeometry) {
        // The fixture prefill counts text rows by a 1 in column 0.
        for (auto* table : {&tables->speechEmb, &tables->textPos, &tables->speechPos}) {
            // r * hidden is the position of column 0 in row r; with hidden = 8, row 3 begins at
            // value 24. The random values in the other columns stay.
            for (std::int64_t r = 0; r < table->rows; ++r) table->values[static_cast<std::size_t>(r * hidden)] = 0.0F;
        }
        // Gives text rows the 1 that the fixture looks for. 2454 repeats the row count of textEmb
        // above and has to change with it.
        for (std::int64_t r = 0; r < 2454; ++r) tables->textEmb.values[static_cast<std::size_t>(r * hidden)] = 1.0F;
    }
    models.assets.tables = std::move(tables);
    auto voice = benchVoice(hidden, random);
    // The conditioning rows are zeroed too, or their random column 0 could disturb the fixture's
    // count of text rows. The 8 is `hidden` in this branch.
    if (!realGeometry) voice->condEmb.values.assign(34 * 8, 0.0F);
    models.assets.voice = std::move(voice);
    return models;
}

// Counterpart of multilingualModels for the nano engine: same choice between generated and fixture
// token models, but with two embedding tables and no position tables, and a tokenizer read from
// three files.
ChatterboxNanoModels nanoModels(bool realGeometry) {
    ChatterboxNanoModels models;
    const auto fixtures = tvtest::fixturePath("tts/chatterbox/nano");
    std::mt19937 random(4);
    const std::int64_t hidden = realGeometry ? ChatterboxNanoConstants::hiddenSize : 8;
    if (realGeometry) {
        models.prefill = benchModel("nano", "prefill.onnx");
        models.decode = benchModel("nano", "decode.onnx");
    } else {
        models.prefill = Model::load(fixtures / "T3Nano-Prefill-T512-M1536-fp16.onnx");
        models.decode = Model::load(fixtures / "T3Nano-Decode-M1536-fp16-stateful.onnx");
        models.geometry = {8, 2, 1, 2};
    }
    models.flow = Model::load(fixtures / "FlowMean-N500-fp16.onnx");
    models.vocoder = Model::load(fixtures / "HiFT-T1000-fp16.onnx");
    const auto folder = benchFolder().path();
    writeBenchText(folder / "vocab.json", R"({"a":3,"b":4,"ab":5})");
    // The single merge rule joins "a" and "b" into "ab", which is why the vocabulary above lists
    // that pair as 5.
    writeBenchText(folder / "merges.txt", "#version: 0.2\na b\n");
    writeBenchText(folder / "added_tokens.json", R"({"[x]":6})");
    // The tokenizer receives paths, so the three files have to be written before this line.
    models.assets.tokenizer =
        std::make_shared<ChatterboxNanoTokenizer>(folder / "vocab.json", folder / "merges.txt", folder / "added_tokens.json");
    auto tables = std::make_shared<ChatterboxTables::Nano>();
    tables->textEmb = benchTable(50276, hidden, random);
    tables->speechEmb = benchTable(6563, hidden, random);
    if (!realGeometry) {
        // Same marking as in the multilingual set: column 0 is 0 in speech rows and 1 in text
        // rows. Both row counts repeat those of the tables above.
        for (std::int64_t r = 0; r < 6563; ++r) tables->speechEmb.values[static_cast<std::size_t>(r * hidden)] = 0.0F;
        for (std::int64_t r = 0; r < 50276; ++r) tables->textEmb.values[static_cast<std::size_t>(r * hidden)] = 1.0F;
    }
    models.assets.tables = std::move(tables);
    auto voice = benchVoice(hidden, random);
    if (!realGeometry) voice->condEmb.values.assign(34 * 8, 0.0F);
    models.assets.voice = std::move(voice);
    return models;
}

// Resident set figures of this process in kB, from /proc/self/status.
std::int64_t statusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon makes the match exact and is skipped along with the key. stoll passes over the
        // blanks and stops at the unit, so "VmRSS:   20480 kB" gives 20480.
        if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1));
    }
    // A key that is not found reads as 0.
    return 0;
}

// Starts a new peak: memory freed by earlier passes goes back to the system,
// then writing 5 to clear_refs resets VmHWM to the current RSS.
void resetPeakResident() {
    // Freed heap that stayed resident would raise the starting figure, and a pass could reuse it
    // without raising the peak, which would make its memory use look smaller.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The decode model's own step against the same model's prediction wall time:
// what the prediction call itself costs around Run (features by name, the
// state's two buffers, output backings), per step.
void reportPredictionCost(benchmark::State& state, const Model& decode, std::vector<std::int64_t> embedShape) {
    auto embeds = std::make_shared<platform::ml::MultiArray>(embedShape, platform::ml::DataType::float32);
    auto length = std::make_shared<platform::ml::MultiArray>(std::vector<std::int64_t>{1}, platform::ml::DataType::int32);
    length->data<std::int32_t>()[0] = 50;
    const platform::ml::DictionaryFeatureProvider input({{"inputs_embeds", embeds}, {"cur_len", length}});
    // The state is carried from call to call, as in a real decode loop, and belongs to this
    // measurement alone.
    auto modelState = decode.makeState();
    // One call ahead of the measurement takes any first-call cost; the reset after it removes that
    // call from the statistics.
    decode.prediction(input, *modelState);
    // Also wipes what the passes recorded on this model, so a caller must have read those
    // statistics beforehand.
    decode.resetRunStatistics();
    constexpr int kCalls = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) decode.prediction(input, *modelState);
    const auto wall = std::chrono::steady_clock::now() - start;
    const auto stats = decode.runStatistics();
    const double runUs = std::chrono::duration<double, std::micro>(stats.time).count() / kCalls;
    // Wall time minus the time inside Run leaves the cost of the call around it. With 20.4 ms of
    // wall time and 20 ms in Run over 20 calls, runUs is 1000, callUs is 20 and the share is 2
    // percent.
    const double callUs = std::chrono::duration<double, std::micro>(wall - stats.time).count() / kCalls;
    state.counters["prediction_call_us_per_step"] = callUs;
    state.counters["prediction_call_over_step_pct"] = 100.0 * callUs / runUs;
}

// One run of the state-writes-only model against one full step.
double stateWriteMicroseconds(const Model& stateOnly, std::vector<std::int64_t> embedShape) {
    auto embeds = std::make_shared<platform::ml::MultiArray>(embedShape, platform::ml::DataType::float32);
    auto length = std::make_shared<platform::ml::MultiArray>(std::vector<std::int64_t>{1}, platform::ml::DataType::int32);
    const platform::ml::DictionaryFeatureProvider input({{"inputs_embeds", embeds}, {"cur_len", length}});
    auto modelState = stateOnly.makeState();
    // Warm-up call, dropped from the statistics by the reset that follows.
    stateOnly.prediction(input, *modelState);
    stateOnly.resetRunStatistics();
    constexpr int kCalls = 20;
    for (int i = 0; i < kCalls; ++i) stateOnly.prediction(input, *modelState);
    // Uses the time inside Run, not wall time, so the result can be set against stepUs, which
    // comes from the same kind of statistics.
    return std::chrono::duration<double, std::micro>(stateOnly.runStatistics().time).count() / kCalls;
}

// Pass is a callable that synthesizes once and returns a result with decodeSeconds and
// sampledTokenCount. `decode` must be the very model object the pass uses, since its run
// statistics are what splits the loop's time into model and surroundings.
template <typename Pass>
void reportRealGeometry(benchmark::State& state, const Model& decode, const Model& stateOnly,
                        std::vector<std::int64_t> embedShape, Pass pass) {
    pass();  // warm-up
    std::chrono::nanoseconds loop{0};
    std::int64_t tokens = 0;
    std::int64_t peakKilobytes = 0;
    // Comes after the warm-up, so the statistics cover the same passes as `loop` and `tokens`.
    decode.resetRunStatistics();
    for (auto _ : state) {
        resetPeakResident();
        // Taken after the reset, when the peak equals the current size, so the difference below is
        // what this pass added.
        const auto before = statusKilobytes("VmRSS");
        const auto result = pass();
        // Keeps the largest increase over all passes instead of an average.
        peakKilobytes = std::max(peakKilobytes, statusKilobytes("VmHWM") - before);
        loop += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(result.decodeSeconds));
        tokens += result.sampledTokenCount;
    }
    // Copied here because reportPredictionCost resets these statistics at the end.
    const auto stats = decode.runStatistics();
    const double steps = static_cast<double>(stats.calls);
    const double stepUs = std::chrono::duration<double, std::micro>(stats.time).count() / steps;
    // Steps and tokens are counted separately, so each time is divided by its own count. If the
    // loops took 1.05 s, 1.0 s of it in Run, for 100 tokens, 500 microseconds per token were spent
    // outside.
    const double outsideUs = std::chrono::duration<double, std::micro>(loop - stats.time).count() /
                             static_cast<double>(tokens);
    state.counters["sampled_tokens_per_pass"] = static_cast<double>(tokens) / static_cast<double>(state.iterations());
    state.counters["outside_run_us_per_token"] = outsideUs;
    state.counters["run_us_per_step"] = stepUs;
    // With those 500 microseconds and a step of 10000, this reports 5 percent.
    state.counters["outside_over_step_pct"] = 100.0 * outsideUs / stepUs;
    state.counters["state_out_share_pct"] = 100.0 * stateWriteMicroseconds(stateOnly, embedShape) / stepUs;
    state.counters["peak_pass_MB"] = static_cast<double>(peakKilobytes) / 1024.0;
    // Last on purpose: it clears the decode model's statistics and makes further calls on it.
    reportPredictionCost(state, decode, embedShape);
}

void BM_ChatterboxRealGeometryDecode(benchmark::State& state) {
    if (!benchModelsWritten()) {
        // Without the generated models there is nothing to load, so the benchmark is reported as
        // failed and returns before its loop.
        state.SkipWithError("tools/make_chatterbox_bench_models.py failed (needs /usr/bin/python3 with onnx and numpy)");
        return;
    }
    const auto models = multilingualModels(true);
    const auto stateOnly = benchModel("multilingual", "decode-state.onnx");
    const ChatterboxSynthesizer synthesizer(models);
    namespace C = ChatterboxConstants;
    // The shape of inputs_embeds for one step must match the decode model: the leading dimension
    // is 2 here and 1 for the nano engine.
    reportRealGeometry(state, *models.decode, *stateOnly, {2, 1, C::hiddenSize}, [&] {
        return synthesizer.synthesize("a", "en", 1, C::cfgWeight, C::temperature, C::repetitionPenalty, C::minP,
                                      C::topP);
    });
}
// A fixed count avoids trial runs by the library, each of which would load the models and warm up
// again.
BENCHMARK(BM_ChatterboxRealGeometryDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ChatterboxNanoRealGeometryDecode(benchmark::State& state) {
    if (!benchModelsWritten()) {
        state.SkipWithError("tools/make_chatterbox_bench_models.py failed (needs /usr/bin/python3 with onnx and numpy)");
        return;
    }
    const auto models = nanoModels(true);
    const auto stateOnly = benchModel("nano", "decode-state.onnx");
    const ChatterboxNanoSynthesizer synthesizer(models);
    namespace CN = ChatterboxNanoConstants;
    // Passes the nano decode model and its state-only twin; both take a single row of hiddenSize
    // values per step.
    reportRealGeometry(state, *models.decode, *stateOnly, {1, 1, CN::hiddenSize}, [&] {
        return synthesizer.synthesize("[x]", CN::topK, 1, CN::temperature, CN::topP, CN::repetitionPenalty);
    });
}
BENCHMARK(BM_ChatterboxNanoRealGeometryDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

// Needs a set with prefill, decode, flow and vocoder members, which both engines' model structs
// have. It compares the wall time of whole passes with the time spent inside those four models.
template <typename Models, typename Pass>
void reportFixturePass(benchmark::State& state, const Models& models, Pass pass) {
    pass();  // warm-up
    const std::shared_ptr<Model> all[] = {models.prefill, models.decode, models.flow, models.vocoder};
    // Drops the warm-up from all four models, so that `inside` and `wall` describe the same
    // passes.
    for (const auto& model : all) model->resetRunStatistics();
    std::chrono::nanoseconds wall{0};
    double audioSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = pass();
        wall += std::chrono::steady_clock::now() - start;
        // Converts samples to seconds at 24000 per second: 48000 samples are 2 s of audio.
        audioSeconds += static_cast<double>(result.samples.size()) / 24000.0;
    }
    std::chrono::nanoseconds inside{0};
    for (const auto& model : all) inside += model->runStatistics().time;
    // Values below 1 mean synthesis is faster than playback; 3 s of work for 6 s of audio gives
    // 0.5.
    state.counters["real_time_factor"] = std::chrono::duration<double>(wall).count() / audioSeconds;
    // A ratio of 1.1 means the pipeline took a tenth longer than its models did.
    state.counters["pipeline_over_models"] =
        std::chrono::duration<double>(wall).count() / std::chrono::duration<double>(inside).count();
}

void BM_ChatterboxFixturePass(benchmark::State& state) {
    const auto models = multilingualModels(false);
    const ChatterboxSynthesizer synthesizer(models);
    namespace C = ChatterboxConstants;
    reportFixturePass(state, models, [&] {
        return synthesizer.synthesize("abab ab", "en", 1, C::cfgWeight, C::temperature, C::repetitionPenalty, C::minP,
                                      C::topP);
    });
}
// Asks for at least 2 s of measuring, since a pass on the small token models is short next to a
// real one and a few passes would give a noisy ratio.
BENCHMARK(BM_ChatterboxFixturePass)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ChatterboxNanoFixturePass(benchmark::State& state) {
    const auto models = nanoModels(false);
    const ChatterboxNanoSynthesizer synthesizer(models);
    namespace CN = ChatterboxNanoConstants;
    reportFixturePass(state, models, [&] {
        // The added token "[x]" is repeated five times to give the fixture several text tokens.
        return synthesizer.synthesize("[x][x][x][x][x]", CN::topK, 1, CN::temperature, CN::topP, CN::repetitionPenalty);
    });
}
BENCHMARK(BM_ChatterboxNanoFixturePass)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
