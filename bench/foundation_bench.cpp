// Throughput of the package foundation's audio front end, as times real time:
// log-mel features of 60 s of 16 kHz audio, and resampling 60 s from 48 kHz to 16 kHz.

#include <benchmark/benchmark.h>

#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/AudioMelSpectrogram.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr double kSeconds = 60.0;

// Two tones over a little deterministic noise.
std::vector<float> testSignal(double rate) {
    std::vector<float> samples(static_cast<std::size_t>(rate * kSeconds));
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const double t = static_cast<double>(i) / rate;
        const double noise = static_cast<double>(state >> 8) / static_cast<double>(1u << 24) - 0.5;
        samples[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440 * t) +
                                        0.1 * std::sin(2 * std::numbers::pi * 2500 * t) + 0.05 * noise);
    }
    return samples;
}

void BM_MelSpectrogram60s(benchmark::State& state) {
    const auto audio = testSignal(16000.0);
    ombrisonic::AudioMelSpectrogram mel;
    for (auto _ : state) {
        auto result = mel.computeFlat(audio, 0.0f);
        benchmark::DoNotOptimize(result.mel.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MelSpectrogram60s)->Unit(benchmark::kMillisecond);

void BM_Resample48kTo16k60s(benchmark::State& state) {
    const auto quality = static_cast<ombrisonic::AudioConverter::ResamplerQuality>(state.range(0));
    const auto audio = testSignal(48000.0);
    ombrisonic::AudioConverter converter(16000.0, quality, false);
    for (auto _ : state) {
        auto result = converter.resample(audio, 48000.0);
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Resample48kTo16k60s)
    ->ArgName("quality")
    ->Arg(static_cast<int>(ombrisonic::AudioConverter::ResamplerQuality::fast))
    ->Arg(static_cast<int>(ombrisonic::AudioConverter::ResamplerQuality::balanced))
    ->Arg(static_cast<int>(ombrisonic::AudioConverter::ResamplerQuality::best))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
