// Supertonic-3, one chunk of eight steps on stand-in models of real width
// with random weights (tools/make_supertonic3_bench_models.py writes them into
// a scratch folder at start; never committed), at latent lengths 128 and 512,
// dynamic against bucketed estimator: real-time factor, time inside the models
// against the whole pipeline, and the latent arrays allocated per call.
// Run on cores 0-1: taskset -c 0 build/release/bench/tts_supertonic3_bench

#include "PeakMemory.h"
#include "ombrisonic/tts/supertonic3/Supertonic3ModelStore.h"
#include "ombrisonic/tts/supertonic3/Supertonic3Synthesizer.h"
#include "platform/ml/Model.h"

#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using namespace ombrisonic;
using Clock = std::chrono::steady_clock;

const std::optional<std::filesystem::path>& benchRoot() {
    static const tvtest::ScratchDir folder;
    static const std::optional<std::filesystem::path> path = []() -> std::optional<std::filesystem::path> {
        const std::string command = std::string("/usr/bin/python3 ") + TV_TOOLS_DIR +
                                    "/make_supertonic3_bench_models.py " + folder.path().string() + " >/dev/null";
        if (std::system(command.c_str()) != 0) return std::nullopt;
        return folder.path();
    }();
    return path;
}

Supertonic3VoiceStyle benchStyle() {
    return {"bench", std::vector<float>(50 * 256, 0.01f), {1, 50, 256}, std::vector<float>(8 * 16, 0.01f), {1, 8, 16}};
}

// Args: latent length (128 or 512), bucketed (1) or dynamic int8 (0).
void BM_Supertonic3Chunk(benchmark::State& state) {
    if (!benchRoot()) {
        state.SkipWithError("tools/make_supertonic3_bench_models.py failed (needs /usr/bin/python3 with onnx)");
        return;
    }
    const auto frames = state.range(0);
    const bool bucketed = state.range(1) != 0;
    const auto option = bucketed ? Supertonic3VectorEstimator::aneBucketed(Supertonic3Quantization::int6)
                                 : Supertonic3VectorEstimator::dynamic(Supertonic3Quantization::int8);
    auto store = std::make_shared<Supertonic3ModelStore>(*benchRoot() / ("L" + std::to_string(frames)),
                                                         platform::ml::ComputeUnits::cpuOnly, option);
    store->loadIfNeeded();
    std::vector<std::int64_t> indexer(1024);
    for (std::size_t k = 0; k < indexer.size(); ++k) indexer[k] = static_cast<std::int64_t>(k % 512);
    const Supertonic3Synthesizer synthesizer(store, Supertonic3UnicodeProcessor(indexer));
    const auto style = benchStyle();
    const std::string text = "The quick brown fox jumps over the lazy dog near the riverbank.";
    const auto models = std::vector<std::shared_ptr<platform::ml::Model>>{
        store->durationPredictor(), store->textEncoder(), store->vocoder(), store->vectorEstimator(frames).model};

    synthesizer.synthesizeChunk(text, "en", style, 8, 1.0f);  // warm-up (and the bucket's load)
    const long residentBefore = benchsets::peakResidentKiB();
    for (const auto& model : models) model->resetRunStatistics();
    std::chrono::nanoseconds wall{0};
    double audioSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto result = synthesizer.synthesizeChunk(text, "en", style, 8, 1.0f);
        wall += Clock::now() - start;
        audioSeconds += static_cast<double>(result.samples.size()) / 44100.0;
        benchmark::DoNotOptimize(result.samples.data());
    }
    std::chrono::nanoseconds inside{0};
    for (const auto& model : models) inside += model->runStatistics().time;
    const double iterations = static_cast<double>(state.iterations());
    const double total = std::chrono::duration<double>(wall).count();
    const double insideSeconds = std::chrono::duration<double>(inside).count();
    const double padded = static_cast<double>(store->vectorEstimator(frames).paddedLength);
    state.counters["audio_s_per_chunk"] = audioSeconds / iterations;
    state.counters["rtf"] = total / audioSeconds;
    state.counters["pipeline_ms"] = 1000.0 * total / iterations;
    state.counters["models_ms"] = 1000.0 * insideSeconds / iterations;
    state.counters["outside_pct"] = 100.0 * (total - insideSeconds) / total;
    // Arrays per call: the noise, its padded tensor, the vocoder input and
    // the waveform the vocoder returns (estimator outputs are used as they come).
    const double c = 144;
    const double l = static_cast<double>(frames);
    state.counters["latent_arrays_KiB"] = 4.0 * (c * l + c * padded + c * l + l * 3072) / 1024;
    state.counters["peak_rss_growth_KiB"] = static_cast<double>(benchsets::peakResidentKiB() - residentBefore);
}
BENCHMARK(BM_Supertonic3Chunk)
    ->Args({128, 0})
    ->Args({128, 1})
    ->Args({512, 0})
    ->Args({512, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
