// Cohere recognizer: the decoder loop's own cost per generated token next to
// one step of a real-width decoder (random weights written at start by
// tools/make_cohere_bench_decoder.py into a scratch folder), and ten minutes of
// tone-coded audio through transcribeLong on the fixture models at one and four
// windows in flight. Run under `taskset -c 0`.

#include "ombrisonic/asr/cohere/CohereDecoderLoop.h"
#include "ombrisonic/asr/cohere/CoherePipeline.h"

#include "CohereToneAudio.h"
#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>

namespace {

using namespace ombrisonic;
using platform::ml::DataType;
using platform::ml::MultiArray;

const std::optional<std::filesystem::path>& benchDecoder() {
    static const tvtest::ScratchDir folder;
    static const std::optional<std::filesystem::path> path = []() -> std::optional<std::filesystem::path> {
        const auto file = folder / "cohere_decoder_cache_external_v4.onnx";
        const std::string command = std::string("/usr/bin/python3 ") + TV_TOOLS_DIR + "/make_cohere_bench_decoder.py " +
                                    file.string() + " 2 >/dev/null";
        if (std::system(command.c_str()) != 0) return std::nullopt;
        return file;
    }();
    return path;
}

// One window's decoder loop: 6 prompt steps and 103 generated tokens (the whole
// budget of 108 slots; end-of-text is biased away).
void BM_CohereDecoderLoopOutsideRun(benchmark::State& state) {
    if (!benchDecoder()) {
        state.SkipWithError("tools/make_cohere_bench_decoder.py failed (needs /usr/bin/python3 with onnx and numpy)");
        return;
    }
    const auto decoder = platform::ml::Model::load(*benchDecoder());
    auto hidden = std::make_shared<MultiArray>(std::vector<int64_t>{1, 438, 1024}, DataType::float32);
    std::mt19937 random(1);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    for (int64_t i = 0; i < hidden->count(); ++i) hidden->data<float>()[i] = normal(random);
    const std::vector<int64_t> prompt{13764, 7, 4, 5, 222, 21};
    const CohereDecoderShape shape{2, 4, 128, 108, DataType::float16, true};
    CohereDecoderLoop::generateTokens(hidden, 438, prompt, 103, 0, *decoder, 1.0f, shape);  // warm-up
    decoder->resetRunStatistics();
    std::chrono::nanoseconds wall{0};
    int64_t tokens = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = CohereDecoderLoop::generateTokens(hidden, 438, prompt, 103, 0, *decoder, 1.0f, shape);
        wall += std::chrono::steady_clock::now() - start;
        tokens += static_cast<int64_t>(result.tokens.size());
    }
    const auto stats = decoder->runStatistics();
    const double steps = static_cast<double>(stats.calls);
    const double outsideUs = std::chrono::duration<double, std::micro>(wall - stats.time).count() / steps;
    const double stepUs = std::chrono::duration<double, std::micro>(stats.time).count() / steps;
    state.counters["tokens_per_window"] = static_cast<double>(tokens) / static_cast<double>(state.iterations());
    state.counters["outside_run_us_per_step"] = outsideUs;
    state.counters["run_us_per_step"] = stepUs;
    state.counters["outside_over_step_pct"] = 100.0 * outsideUs / stepUs;
}
BENCHMARK(BM_CohereDecoderLoopOutsideRun)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Ten minutes of tones (two of three 320 ms slots hold one) through the fixture
// 2.0 set with its word-timestamp head: real-time factor, wall time over the time
// inside the three models, and the arrays one window in flight holds.
void BM_CohereTenMinutesOfTones(benchmark::State& state) {
    const auto dir = tvtest::fixturePath("cohere/2.0");
    const auto models = CohereModelLoading::loadModels(dir, dir, dir, CohereAsrConfig::Model::transcribe2);
    const CoherePipeline pipeline({16000, 400, 160, 128, 0.0f, 8000.0f, 0.97f, 2.0f, 5.96e-8f, 1e-5f});
    std::vector<int> codes(1875);
    uint32_t seed = 11;
    for (auto& code : codes) {
        seed = seed * 1103515245u + 12345u;
        code = (seed >> 16) % 3 == 0 ? -1 : static_cast<int>((seed >> 20) % 16);
    }
    const auto audio = cohere_test::toneSlots(codes);
    const auto runtime = [&] {
        return models.encoder->runStatistics().time + models.decoder->runStatistics().time +
               models.alignment->head->runStatistics().time;
    };
    for (const auto& model : {models.encoder, models.decoder, models.alignment->head}) model->resetRunStatistics();
    std::chrono::nanoseconds wall{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = pipeline.transcribeLong(audio, models, std::nullopt, CohereAsrConfig::TranscriptMode::verbatim,
                                                    std::nullopt, std::nullopt, std::nullopt,
                                                    CoherePipeline::ChunkingMode::sliding(), true, state.range(0));
        wall += std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(result.text.data());
    }
    const double iterations = static_cast<double>(state.iterations());
    const double wallSeconds = std::chrono::duration<double>(wall).count() / iterations;
    state.counters["rtf"] = wallSeconds / (static_cast<double>(audio.size()) / 16000.0);
    state.counters["pipeline_over_models"] = std::chrono::duration<double>(wall).count() /
                                             std::chrono::duration<double>(runtime()).count();
    // Per window in flight: mel rows, padded rows and the encoder's input array (128 x
    // 3500 floats each), both cache sets, masks and the head's outputs.
    const double melBytes = 3.0 * 128 * 3500 * 4;
    const double cacheBytes = 2.0 * 2 * static_cast<double>(models.numDecoderLayers * models.numKVHeads *
                                                            models.cacheLength * models.headDim) * 2;
    const double headBytes = 438.0 * static_cast<double>(models.alignment->vocabSize) * 4 * 2 + 3500.0 * 2 * 4 * 2;
    state.counters["window_MiB"] = (melBytes + cacheBytes + headBytes) / (1024.0 * 1024.0);
    // The same at real width (8 layers, 8 heads of 128, hidden 1024 states, 16384 classes of head).
    const double realCache = 2.0 * 2 * 8 * 8 * 108 * 128 * 2;
    const double realStates = 3.0 * 438 * 1024 * 4;
    state.counters["real_window_MiB"] = (melBytes + realCache + realStates + headBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_CohereTenMinutesOfTones)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
