// Kokoro seven-stage passes on the fixture stage models (tests/fixtures/tts/kokoro):
// real-time factor, the engine's own share of a pass ((wall - time inside the
// model runtime) / time inside it), and resident memory over repeated passes.
// Through the manager (models placed in a scratch models folder, no download):
// time to the first streamed chunk, the English front end's share of a chunk,
// and the peak memory of a loaded English store with its growth over 100
// syntheses (run that one alone: --benchmark_filter=KokoroStoreMemory).
// Run on cores 0-1: taskset -c 0 build/release/bench/tts_kokoro_bench

#include "PeakMemory.h"
#include "ombrisonic/tts/kokoro/KokoroAneManager.h"
#include "ombrisonic/tts/kokoro/KokoroAneSynthesizer.h"
#include "ombrisonic/tts/kokoro/KokoroAneVoicePack.h"

#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <map>

namespace {

using ombrisonic::KokoroAneStage;

class BenchStageModels : public ombrisonic::KokoroAneStageModels {
public:
    BenchStageModels() {
        for (const auto stage : KokoroAneStage::allCases()) {
            if (stage.value() == KokoroAneStage::Case::alignment) continue;
            models_[stage.value()] = platform::ml::Model::load(tvtest::fixturePath("tts/kokoro/" + stage.bundleName()));
        }
    }
    std::shared_ptr<platform::ml::Model> stageModel(KokoroAneStage stage) override { return models_.at(stage.value()); }
    std::shared_ptr<platform::ml::Model> vocoderModel(std::int64_t) override {
        return models_.at(KokoroAneStage::Case::vocoder);
    }
    std::chrono::nanoseconds modelTime() const {
        std::chrono::nanoseconds total{0};
        for (const auto& [stage, model] : models_) total += model->runStatistics().time;
        return total;
    }
    void resetTimes() {
        for (const auto& [stage, model] : models_) model->resetRunStatistics();
    }

private:
    std::map<KokoroAneStage::Case, std::shared_ptr<platform::ml::Model>> models_;
};

// A chunk of ~100 ids (about 250 frames, 6 s of audio); `chunks` passes per iteration.
void BM_KokoroPasses(benchmark::State& state) {
    BenchStageModels models;
    std::vector<std::int32_t> ids{0};
    for (int i = 0; i < 100; ++i) ids.push_back(43 + i % 4);
    ids.push_back(0);
    const std::vector<float> style(128, 0.5f);
    const auto chunks = state.range(0);
    double audioSeconds = 0;
    double wallSeconds = 0;
    models.resetTimes();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::int64_t c = 0; c < chunks; ++c) {
            const auto result = ombrisonic::KokoroAneSynthesizer::synthesize(ids, style, style, 1.0f, models);
            audioSeconds += result.durationSeconds();
            benchmark::DoNotOptimize(result.samples.data());
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double modelSeconds = std::chrono::duration<double>(models.modelTime()).count();
    state.counters["rtf"] = wallSeconds / audioSeconds;
    state.counters["overhead_vs_model"] = (wallSeconds - modelSeconds) / modelSeconds;
}
BENCHMARK(BM_KokoroPasses)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// Resident memory: peak after warm-up, and growth over 100 more passes (expected none).
void BM_KokoroResidentGrowth(benchmark::State& state) {
    BenchStageModels models;
    const std::vector<std::int32_t> ids{0, 43, 44, 45, 46, 0};
    const std::vector<float> style(128, 0.5f);
    for (int i = 0; i < 10; ++i) ombrisonic::KokoroAneSynthesizer::synthesize(ids, style, style, 1.0f, models);
    const long before = benchsets::peakResidentKiB();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) ombrisonic::KokoroAneSynthesizer::synthesize(ids, style, style, 1.0f, models);
    }
    state.counters["peak_rss_kib"] = double(benchsets::peakResidentKiB());
    state.counters["growth_kib"] = double(benchsets::peakResidentKiB() - before);
}
BENCHMARK(BM_KokoroResidentGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

// A models folder holding what a finished download leaves for a variant, and
// the English front end's files (G2P fixture models, a two-word lexicon).
class BenchModelsFolder {
public:
    BenchModelsFolder() {
        namespace fs = std::filesystem;
        std::vector<float> pack(ombrisonic::KokoroAneVoicePack::elementCount, 0.5f);
        const auto packBytes = ombrisonic::KokoroAneVoicePack(pack).binaryData();
        for (const auto& [folder, voice] : {std::pair{"ANE", "af_heart.bin"}, std::pair{"ANE-ja", "voices/jf_alpha.bin"}}) {
            const auto repo = root() / "kokoro-82m-coreml" / folder;
            fs::create_directories(repo / "voices");
            for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("tts/kokoro"))) {
                fs::copy_file(entry.path(), repo / entry.path().filename());
            }
            std::ofstream(repo / voice, std::ios::binary)
                .write(reinterpret_cast<const char*>(packBytes.data()), std::streamsize(packBytes.size()));
        }
        fs::create_directories(root() / "kokoro");
        for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("g2p/english/kokoro"))) {
            fs::copy_file(entry.path(), root() / "kokoro" / entry.path().filename());
        }
        std::ofstream(root() / "kokoro/us_lexicon_cache.json")
            << R"({"lower": {"ab": ["a", "b"], "cd": ["c", "d"]}, "caseSensitive": {}})";
    }
    std::filesystem::path root() const { return scratch_ / "Models"; }

private:
    tvtest::ScratchDir scratch_;
};

std::unique_ptr<ombrisonic::KokoroAneManager> benchManager(const BenchModelsFolder& folder,
                                                           ombrisonic::KokoroAneVariant variant) {
    auto manager = std::make_unique<ombrisonic::KokoroAneManager>(variant, std::nullopt, folder.root(),
                                                                  ombrisonic::KokoroAneComputeUnits::cpuOnly());
    manager->setGrammarCall([](std::string_view, std::string_view) { return std::nullopt; });
    return manager;
}

// Five legacy chunks of about 480 phonemes (Japanese text of phoneme symbols is taken as it is).
std::string benchFiveChunkText() {
    std::string text;
    while (text.size() < 2400) text += "abcdabcda. ";
    return text;
}

// From the call to the first chunk in hand (manual time); the rest of the stream is cancelled.
void BM_KokoroFirstStreamedChunk(benchmark::State& state) {
    BenchModelsFolder folder;
    auto manager = benchManager(folder, ombrisonic::KokoroAneVariant::Case::japanese);
    manager->initialize();
    const auto text = benchFiveChunkText();
    manager->synthesizeDetailed(text);  // the runtime's first run of each shape is slow
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto stream = manager->synthesizeStreaming(text);
        auto first = stream.receive();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(first);
        stream.cancel();
    }
}
BENCHMARK(BM_KokoroFirstStreamedChunk)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same five chunks synthesized and joined.
void BM_KokoroFiveChunksJoined(benchmark::State& state) {
    BenchModelsFolder folder;
    auto manager = benchManager(folder, ombrisonic::KokoroAneVariant::Case::japanese);
    manager->initialize();
    const auto text = benchFiveChunkText();
    manager->synthesizeDetailed(text);  // the runtime's first run of each shape is slow
    double audioSeconds = 0;
    for (auto _ : state) {
        const auto result = manager->synthesizeDetailed(text);
        audioSeconds += result.durationSeconds();
        benchmark::DoNotOptimize(result.samples.data());
    }
    state.counters["audio_s_per_iteration"] = audioSeconds / double(state.iterations());
}
BENCHMARK(BM_KokoroFiveChunksJoined)->Unit(benchmark::kMillisecond);

// One English chunk: normalization and phonemization against the whole synthesis.
void BM_KokoroEnglishFrontEndShare(benchmark::State& state) {
    BenchModelsFolder folder;
    auto manager = benchManager(folder, ombrisonic::KokoroAneVariant::Case::english);
    manager->initialize();
    std::string text;
    for (int i = 0; i < 20; ++i) text += "ab cd, cd ab. ";
    manager->synthesizeDetailed(text);
    double frontSeconds = 0;
    double wholeSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(manager->phonemes(text));
        frontSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(manager->synthesizeDetailed(text).samples.data());
        wholeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["front_end_share"] = frontSeconds / wholeSeconds;
}
BENCHMARK(BM_KokoroEnglishFrontEndShare)->Unit(benchmark::kMillisecond);

// Peak resident memory with a loaded English store, and growth over 100 syntheses (expected none).
void BM_KokoroStoreMemory(benchmark::State& state) {
    BenchModelsFolder folder;
    const long start = benchsets::peakResidentKiB();
    auto manager = benchManager(folder, ombrisonic::KokoroAneVariant::Case::english);
    manager->initialize();
    for (int i = 0; i < 10; ++i) manager->synthesizeDetailed("ab cd, cd ab.");
    const long loaded = benchsets::peakResidentKiB();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(manager->synthesizeDetailed("ab cd, cd ab."));
    }
    state.counters["peak_rss_kib"] = double(benchsets::peakResidentKiB());
    state.counters["store_added_kib"] = double(loaded - start);
    state.counters["growth_kib"] = double(benchsets::peakResidentKiB() - loaded);
}
BENCHMARK(BM_KokoroStoreMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
