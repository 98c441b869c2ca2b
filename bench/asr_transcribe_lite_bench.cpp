// The transcribe-lite engine's own cost around its models on 60 s of audio
// with the fixture models (tests/fixtures/asr/transcribe-lite): mel front end,
// normalisation, window copies and half-float conversion, CTC decoding,
// against the time the runtime reports inside the two models.

#include "TestSupport.h"
#include "ombrisonic/asr/transcribe-lite/NemotronTranscribeLiteManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

using ombrisonic::NemotronTranscribeLiteManager;
using ombrisonic::NemotronTranscribeLiteModels;

NemotronTranscribeLiteModels liteBenchModels() {
    const auto folder = tvtest::fixturePath("asr/transcribe-lite");
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = platform::ml::ComputeUnits::cpuOnly;
    configuration.intraOpThreadCount = 1;
    NemotronTranscribeLiteModels models;
    models.encoder = NemotronTranscribeLiteModels::loadModel("coreml/lite_encoder_w48.mlmodelc", folder, configuration);
    models.ctcHead = NemotronTranscribeLiteModels::loadModel("coreml/lite_ctc_head_w48.mlmodelc", folder, configuration);
    models.vocabulary.push_back("<blk>");
    for (std::size_t i = 1; i < NemotronTranscribeLiteModels::vocabularySize; ++i)
        models.vocabulary.push_back("\u2581w" + std::to_string(i));
    for (int i = 0; i < 400; ++i)
        models.melWindow.push_back(static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / 399.0)));
    models.melFilterbank.assign(NemotronTranscribeLiteModels::melFilterbankSize, 0.0f);
    for (int m = 0; m < 128; ++m) models.melFilterbank[static_cast<std::size_t>(m * 257 + 2 * m)] = 1.0f;
    return models;
}

void BM_TranscribeLite60s(benchmark::State& state) {
    NemotronTranscribeLiteManager manager(liteBenchModels());
    std::vector<float> samples(60 * 16000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    manager.transcribe(samples);  // warm-up
    const auto& models = manager.models();
    models.encoder->resetRunStatistics();
    models.ctcHead->resetRunStatistics();
    std::chrono::nanoseconds total{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(manager.transcribe(samples));
        total += std::chrono::steady_clock::now() - start;
    }
    const double inside =
        static_cast<double>((models.encoder->runStatistics().time + models.ctcHead->runStatistics().time).count());
    const double outside = static_cast<double>(total.count()) - inside;
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["outside_over_inside"] = inside > 0 ? outside / inside : 0.0;
    state.counters["outside_ms"] = outside / iterations / 1e6;
    state.counters["inside_ms"] = inside / iterations / 1e6;
}

BENCHMARK(BM_TranscribeLite60s)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
