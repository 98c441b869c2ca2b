// The Paraformer engine's own cost around its models on 10 s of audio with the
// fixture models (tests/fixtures/asr/paraformer): waveform scaling, feature and
// frame copies, integrate-and-fire, decoder input filling, token text and the
// timestamp energy pass, against the time the runtime reports inside the models.

#include "TestSupport.h"
#include "ombrisonic/asr/paraformer/ParaformerManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <span>
#include <vector>

namespace {

using ombrisonic::ParaformerManager;
using ombrisonic::ParaformerModels;

// All four models share one CPU-only configuration with a single intra-op thread, so the runtime
// does not split one operator over several cores.
ParaformerModels paraformerBenchModels() {
    const auto folder = tvtest::fixturePath("asr/paraformer");
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = platform::ml::ComputeUnits::cpuOnly;
    configuration.intraOpThreadCount = 1;
    ParaformerModels models;
    models.preprocessor = ParaformerModels::loadModel("ParaformerPreprocessor", folder, configuration);
    models.encoder = ParaformerModels::loadModel("ParaformerEncoder", folder, configuration);
    models.cifAlphas = ParaformerModels::loadModel("ParaformerCifAlphas", folder, configuration);
    models.decoder = ParaformerModels::loadModel("ParaformerDecoder", folder, configuration);
    models.vocabulary = {{3, "\u4f60"}, {4, "\u597d"}};
    return models;
}

std::vector<float> paraformerBenchAudio() {
    // 10 s; every fourth 10 ms frame opens with a coded token, the rest is a low tone.
    std::vector<float> samples(10 * 16000);
    // About 25 Hz (0.01 rad per sample at 16 kHz), at 1/30 to 1/40 of the level of the coded
    // samples.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.001f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    // Runs after the tone because it overwrites one sample, the first, of each chosen frame. The
    // frame number is a multiple of 4, so frame % 8 is 0 or 4: frames 0, 8, 16 get 0.04 and frames
    // 4, 12, 20 get 0.03. The last one is frame 996, at sample 159,360.
    for (std::size_t frame = 0; frame * 160 < samples.size(); frame += 4) samples[frame * 160] = frame % 8 ? 0.03f : 0.04f;
    return samples;
}

// Times run over the whole loop and subtracts what the models report for the same calls; the rest
// is the engine's share. Both benchmarks below differ only in the call they pass in.
template <typename Run>
void paraformerMeasure(benchmark::State& state, Run&& run) {
    ParaformerManager manager(paraformerBenchModels());
    const std::vector<float> samples = paraformerBenchAudio();
    run(manager, samples);  // warm-up
    const auto& models = manager.models();
    // The reset belongs between the warm-up and the loop. Without it the model time would include
    // the warm-up, which total does not, and the outside share would come out too small.
    for (const auto& model : {models.preprocessor, models.encoder, models.cifAlphas, models.decoder})
        model->resetRunStatistics();
    std::chrono::nanoseconds total{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        run(manager, samples);
        total += std::chrono::steady_clock::now() - start;
    }
    double inside = 0.0;
    for (const auto& model : {models.preprocessor, models.encoder, models.cifAlphas, models.decoder})
        inside += static_cast<double>(model->runStatistics().time.count());
    // Both sums cover all iterations and must be nanosecond counts for this subtraction to hold.
    const double outside = static_cast<double>(total.count()) - inside;
    const auto iterations = static_cast<double>(state.iterations());
    // The ratio needs no division by iterations, as both sums cover the same runs; it is 0 when no
    // model time was recorded. For the times, 60,000,000 ns over 3 iterations gives 20 ms.
    state.counters["outside_over_inside"] = inside > 0 ? outside / inside : 0.0;
    state.counters["outside_ms"] = outside / iterations / 1e6;
    state.counters["inside_ms"] = inside / iterations / 1e6;
}

void BM_Paraformer10sText(benchmark::State& state) {
    paraformerMeasure(state, [](ParaformerManager& manager, const std::vector<float>& samples) {
        benchmark::DoNotOptimize(manager.transcribe(std::span<const float>(samples)));
    });
}

void BM_Paraformer10sTimestamps(benchmark::State& state) {
    paraformerMeasure(state, [](ParaformerManager& manager, const std::vector<float>& samples) {
        benchmark::DoNotOptimize(manager.transcribeWithTimestamps(std::span<const float>(samples)));
    });
}

BENCHMARK(BM_Paraformer10sText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paraformer10sTimestamps)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
