// Decode plus resampling throughput of platform/audio: a 48 kHz stereo WAV
// read block by block and converted to 16 kHz mono, reported as times real time.

#include <benchmark/benchmark.h>

#include "TestSupport.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/audio/PCMConverter.h"
#include "platform/audio/WAVWriter.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace platform::audio;

// Both benchmarks read the same generated file in one-second blocks, and one of them also pushes
// the blocks through a converter. The decoding run is the baseline: the difference between the two
// timings is what conversion costs. In the converting run the converter is in charge and pulls
// input through a callback, while the benchmark only drains its output. Each pass opens the file
// afresh, so no read position or filter state carries over.
constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kSeconds = 30;

// One 30-second stereo file shared by every run (two detuned tones).
const std::filesystem::path& sourceFile() {
    // Declared before path because the initialiser of path writes into it; statics are destroyed
    // in reverse order, so the folder also outlives the path.
    static tvtest::ScratchDir dir;
    static const std::filesystem::path path = [] {
        const auto file = dir / "source.wav";
        std::vector<float> interleaved(std::size_t{kRate} * kSeconds * 2);
        for (std::size_t i = 0; i < interleaved.size() / 2; ++i) {
            const double t = static_cast<double>(i) / kRate;
            interleaved[2 * i] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 440 * t));
            interleaved[2 * i + 1] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 554 * t));
        }
        WAVWriter writer(file, kRate, 2, WAVSampleFormat::pcm16);
        // The writer counts frames, not samples: 2,880,000 interleaved values make 1,440,000
        // stereo frames.
        writer.write(interleaved.data(), interleaved.size() / 2);
        writer.close();
        return file;
    }();
    return path;
}

void BM_DecodeAndResample(benchmark::State& state) {
    const auto quality = static_cast<ResamplerQuality>(state.range(0));
    std::int64_t outputSamples = 0;
    for (auto _ : state) {
        AudioFile file(sourceFile());
        AudioPCMBuffer input(file.processingFormat(), kRate);
        PCMConverter converter(file.processingFormat(), AudioFormat::monoFloat(16000), quality);
        AudioPCMBuffer output(converter.outputFormat(), 16384);
        // The callback ignores the requested size and hands over whatever one read delivered, at
        // most 48,000 frames. The same buffer is refilled each time, so it must outlive the
        // converter's use of it.
        const InputBlock read = [&](std::uint32_t, InputStatus& status) -> const AudioPCMBuffer* {
            status = file.read(input) > 0 ? InputStatus::haveData : InputStatus::endOfStream;
            return &input;
        };
        // Output is counted before the status is tested again, so frames delivered together with
        // endOfStream are included.
        for (ConvertStatus status = ConvertStatus::haveData; status != ConvertStatus::endOfStream;) {
            status = converter.convert(output, read);
            outputSamples += output.frameLength();
            benchmark::DoNotOptimize(output.floatChannelData()[0][0]);
        }
    }
    const double audioSeconds = static_cast<double>(kSeconds) * static_cast<double>(state.iterations());
    // Ten passes cover 300 s of audio; if they take 0.5 s, the counter shows 600.
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["in_samples_per_s"] =
        benchmark::Counter(audioSeconds * kRate * 2, benchmark::Counter::kIsRate);
    // This is an average per pass, near 30 * 16,000 = 480,000 mono samples.
    state.counters["out_samples"] = static_cast<double>(outputSamples) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecodeAndResample)
    ->ArgName("quality")
    ->Arg(static_cast<int>(ResamplerQuality::fast))
    ->Arg(static_cast<int>(ResamplerQuality::balanced))
    ->Arg(static_cast<int>(ResamplerQuality::best))
    ->Unit(benchmark::kMillisecond);

// Decoding alone, to separate the reader's cost from the resampler's.
void BM_DecodeOnly(benchmark::State& state) {
    for (auto _ : state) {
        AudioFile file(sourceFile());
        AudioPCMBuffer input(file.processingFormat(), kRate);
        while (file.read(input) > 0) {
            benchmark::DoNotOptimize(input.floatChannelData()[0][0]);
        }
    }
    const double audioSeconds = static_cast<double>(kSeconds) * static_cast<double>(state.iterations());
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
