// The Canary engine's own cost around its models on the fixture sets
// (tests/fixtures/asr/canary): per window (array setup, the encoder
// transpose, the step loop) and per decoder step, against the time the
// runtime reports inside the four models.

#include "TestSupport.h"
#include "ombrisonic/asr/canary/CanaryManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using ombrisonic::CanaryManager;
using ombrisonic::CanaryModels;
using ombrisonic::CanaryPrecision;

std::unique_ptr<CanaryManager> canaryBenchEngine(CanaryPrecision precision) {
    const std::string name(ombrisonic::rawValue(precision));
    auto models = CanaryModels::load(tvtest::fixturePath("asr/canary/" + name), precision);
    return std::make_unique<CanaryManager>(
        std::move(models), std::vector<std::int32_t>(ombrisonic::CanaryConfig::promptEnTranscribePnc.begin(),
                                                     ombrisonic::CanaryConfig::promptEnTranscribePnc.end()));
}

// A full window whose decoder runs `steps` steps (steps - 1 tokens, then the end token).
std::vector<float> canaryBenchWindow(int steps) {
    std::vector<float> samples(ombrisonic::CanaryConfig::maxSamples, 0.0f);
    for (int k = 0; k + 1 < steps; ++k) samples[static_cast<std::size_t>(k)] = (100.0f + static_cast<float>(k % 13)) / 16384.0f;
    samples[static_cast<std::size_t>(steps - 1)] = 3.0f / 16384.0f;
    return samples;
}

std::chrono::nanoseconds canaryModelTime(const CanaryModels& models) {
    return models.preprocessor->runStatistics().time + models.encoder->runStatistics().time +
           models.decoder->runStatistics().time + models.projection->runStatistics().time;
}

void canaryResetStatistics(const CanaryModels& models) {
    for (const auto* model : {models.preprocessor.get(), models.encoder.get(), models.decoder.get(),
                              models.projection.get()})
        model->resetRunStatistics();
}

// One window per iteration; counters: time outside the models over time
// inside, and the engine's own time per decoder step.
void BM_CanaryWindow(benchmark::State& state, CanaryPrecision precision) {
    auto engine = canaryBenchEngine(precision);
    const int steps = static_cast<int>(state.range(0));
    const auto window = canaryBenchWindow(steps);
    engine->transcribeWindow(window);  // warm-up
    canaryResetStatistics(engine->models());
    std::chrono::nanoseconds total{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(engine->transcribeWindow(window));
        total += std::chrono::steady_clock::now() - start;
    }
    const double inside = static_cast<double>(canaryModelTime(engine->models()).count());
    const double outside = static_cast<double>(total.count()) - inside;
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["outside_over_inside"] = inside > 0 ? outside / inside : 0.0;
    state.counters["outside_us_per_window"] = outside / iterations / 1000.0;
    // The step loop's share: decoder and projection calls minus their runtime time.
    const auto& models = engine->models();
    const double stepCalls = static_cast<double>(models.decoder->runStatistics().calls);
    state.counters["decoder_steps"] = stepCalls / iterations;
    state.counters["inside_us_per_window"] = inside / iterations / 1000.0;
}

BENCHMARK_CAPTURE(BM_CanaryWindow, fp16, CanaryPrecision::fp16)->Arg(1)->Arg(14)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CanaryWindow, int8, CanaryPrecision::int8)->Arg(1)->Arg(14)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
