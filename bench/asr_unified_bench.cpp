// The streaming unified engine's own cost per window, outside the models, on the
// fixture set (tests/fixtures/asr/unified/parakeet): copying the window, the mel
// front end and its normalisation, input arrays, decoding bookkeeping, text and
// timings. Also what one stream holds after a minute of audio, and the offline
// engine's cost outside the models on a minute of audio.

#include "OutsideModels.h"
#include "TestSupport.h"
#include "ombrisonic/asr/unified/StreamingUnifiedAsrManager.h"
#include "ombrisonic/asr/unified/UnifiedAsrManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

using ombrisonic::StreamingUnifiedAsrManager;
using ombrisonic::UnifiedConfig;
namespace ml = platform::ml;

std::unique_ptr<StreamingUnifiedAsrManager> unifiedBenchEngine(std::int64_t chunk, std::int64_t right) {
    ml::ModelConfiguration configuration;
    configuration.intraOpThreadCount = 1;
    auto engine = std::make_unique<StreamingUnifiedAsrManager>(configuration, UnifiedConfig::standard(chunk, right),
                                                               ombrisonic::UnifiedEncoderPrecision::int8);
    engine->loadModelsFrom(tvtest::fixturePath("asr/unified/parakeet"));
    return engine;
}

std::vector<float> unifiedBenchAudio(std::size_t count, std::size_t offset) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = 0.2f * static_cast<float>(std::sin(0.07 * static_cast<double>(i + offset)));
    }
    return samples;
}

// One window per iteration, after the window has reached its full length.
void BM_UnifiedWindowOutsideModels(benchmark::State& state, std::int64_t chunk, std::int64_t right) {
    auto engine = unifiedBenchEngine(chunk, right);
    const UnifiedConfig config = engine->config();
    std::size_t position = 0;
    const auto warm = static_cast<std::size_t>(config.windowSamples() + config.rightSamples());
    engine->appendSamples(unifiedBenchAudio(warm, position));
    position += warm;
    engine->processBufferedAudio();
    const auto step = static_cast<std::size_t>(config.chunkSamples());
    std::vector<double> outside;
    std::vector<double> inside;
    for (auto _ : state) {
        state.PauseTiming();
        engine->appendSamples(unifiedBenchAudio(step, position));
        position += step;
        const auto modelsBefore = engine->modelRunTime();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        engine->processBufferedAudio();
        const auto wall = std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        const auto models = engine->modelRunTime() - modelsBefore;
        outside.push_back(std::chrono::duration<double, std::micro>(wall - models).count());
        inside.push_back(std::chrono::duration<double, std::micro>(models).count());
        if (outside.size() % 512 == 0) engine->consumeTokenTimings();
        state.ResumeTiming();
    }
    outsidemodels::report(state, outside, inside);
    state.counters["held_bytes"] = static_cast<double>(engine->heldBytes());
}
BENCHMARK_CAPTURE(BM_UnifiedWindowOutsideModels, ms320, 2, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_UnifiedWindowOutsideModels, ms2080, 13, 13)->Unit(benchmark::kMicrosecond);

// What one 320 ms stream holds after 60 s of audio processed as it arrives.
void BM_UnifiedMemoryPerStream(benchmark::State& state) {
    std::int64_t held = 0;
    for (auto _ : state) {
        auto engine = unifiedBenchEngine(2, 2);
        for (std::size_t i = 0; i < 60; ++i) {
            engine->appendSamples(unifiedBenchAudio(16'000, i * 16'000));
            engine->processBufferedAudio();
        }
        held = engine->heldBytes();
    }
    state.counters["held_bytes"] = static_cast<double>(held);
    state.counters["held_kib"] = static_cast<double>(held) / 1024.0;
}
BENCHMARK(BM_UnifiedMemoryPerStream)->Unit(benchmark::kMillisecond)->Iterations(1);

// A whole 60 s recording through the offline engine: five 15 s windows, seam merges,
// the final word pass, text and timings.
void BM_UnifiedOfflineMinute(benchmark::State& state) {
    ml::ModelConfiguration configuration;
    configuration.intraOpThreadCount = 1;
    ombrisonic::UnifiedAsrManager engine(configuration, UnifiedConfig::standard(13, 13),
                                         ombrisonic::UnifiedEncoderPrecision::int8);
    engine.loadModelsFrom(tvtest::fixturePath("asr/unified/parakeet"));
    const std::vector<float> samples = unifiedBenchAudio(60 * 16'000, 0);
    std::vector<double> outside;
    std::vector<double> inside;
    for (auto _ : state) {
        const auto modelsBefore = engine.modelRunTime();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(engine.transcribeWithTimings(samples));
        const auto wall = std::chrono::steady_clock::now() - start;
        const auto models = engine.modelRunTime() - modelsBefore;
        outside.push_back(std::chrono::duration<double, std::milli>(wall - models).count());
        inside.push_back(std::chrono::duration<double, std::milli>(models).count());
    }
    const double outsideMedian = outsidemodels::medianOf(outside);
    const double insideMedian = outsidemodels::medianOf(inside);
    state.counters["outside_median_ms"] = outsideMedian;
    state.counters["models_median_ms"] = insideMedian;
    state.counters["outside_over_models"] = insideMedian > 0 ? outsideMedian / insideMedian : 0.0;
}
BENCHMARK(BM_UnifiedOfflineMinute)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
