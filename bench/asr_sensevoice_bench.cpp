// The SenseVoice engine's own cost on 10 s of audio, outside the models, on the fixture
// set (tests/fixtures/asr/sensevoice): waveform scaling, the padded encoder input, the
// per-frame argmax, CTC collapse, tag patterns and scores.

#include "TestSupport.h"
#include "ombrisonic/asr/sensevoice/SenseVoiceManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using ombrisonic::SenseVoiceEncoderPrecision;
using ombrisonic::SenseVoiceManager;
using ombrisonic::SenseVoiceModels;

// A running total since the models were loaded, as nothing here resets it. One reading means
// little alone; the benchmark takes the difference of two.
std::chrono::nanoseconds senseVoiceModelTime(const SenseVoiceModels& models) {
    return models.preprocessor->runStatistics().time + models.encoder->runStatistics().time;
}

void BM_SenseVoiceTenSecondsOutsideModels(benchmark::State& state, SenseVoiceEncoderPrecision precision) {
    const SenseVoiceModels models = SenseVoiceModels::load(tvtest::fixturePath("asr/sensevoice"), precision);
    // The statistics are read through models while the work goes through manager, so the split
    // holds only as long as both refer to the same model objects.
    SenseVoiceManager manager(models, 0, 15);
    // 1,000 frames of 160 samples, a word every 10 frames.
    std::vector<float> samples(160'000, 0.0f);
    for (std::size_t frame = 0; frame < 1000; frame += 10) {
        // Fills the whole frame with one level that cycles through three values: frame 0 gets
        // 0.08, frame 10 gets 0.09, frame 20 gets 0.10, frame 30 gets 0.08 again. Neighbouring
        // words therefore always differ, and the nine frames between them stay at zero.
        for (std::size_t i = 0; i < 160; ++i) samples[frame * 160 + i] = static_cast<float>(8 + frame / 10 % 3) / 100.0f;
    }
    double outside = 0;
    double inside = 0;
    for (auto _ : state) {
        // Read before the clock starts, and again after it stops, so that reading the statistics
        // is not counted as engine time.
        const auto modelsBefore = senseVoiceModelTime(models);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(manager.transcribeDetailed(samples));
        const auto wall = std::chrono::steady_clock::now() - start;
        const auto spent = senseVoiceModelTime(models) - modelsBefore;
        outside += std::chrono::duration<double, std::micro>(wall - spent).count();
        inside += std::chrono::duration<double, std::micro>(spent).count();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["outside_us"] = outside / runs;
    state.counters["models_us"] = inside / runs;
    state.counters["outside_over_models"] = inside > 0 ? outside / inside : 0.0;
}
// The registered name tells the logits' type, while the argument picks the encoder precision: fp16
// runs as float32_logits, int8 as float16_logits.
BENCHMARK_CAPTURE(BM_SenseVoiceTenSecondsOutsideModels, float32_logits, SenseVoiceEncoderPrecision::fp16)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SenseVoiceTenSecondsOutsideModels, float16_logits, SenseVoiceEncoderPrecision::int8)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
