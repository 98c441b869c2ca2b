// Throughput of the package foundation's audio front end, as times real time:
// log-mel features of 60 s of 16 kHz audio, and resampling 60 s from 48 kHz to 16 kHz;
// and what removing the temporary files an hour's import leaves costs a quit.

#include <benchmark/benchmark.h>

#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/AudioMelSpectrogram.h"
#include "ombrisonic/foundation/Folders.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/audio/PCMConverter.h"

#include "TestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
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

// AudioConverter::resample against the bare converter doing the same work
// (fed what it asks for, at most 64k frames at a time, into 64k-frame output
// blocks), timed alternately in each iteration so both see the same machine
// load. Goal: bare_over_resample (the bare rate over ours) at most 1.2. Run on one core.
void BM_ResampleAgainstBareConverter(benchmark::State& state) {
    using namespace platform::audio;
    using Clock = std::chrono::steady_clock;
    const auto quality = static_cast<ombrisonic::AudioConverter::ResamplerQuality>(state.range(0));
    const auto audio = testSignal(48000.0);
    ombrisonic::AudioConverter converter(16000.0, quality, false);
    AudioPCMBuffer input(AudioFormat::monoFloat(48000.0), 65536);
    PCMConverter bare(input.format(), AudioFormat::monoFloat(16000.0), quality);
    AudioPCMBuffer output(bare.outputFormat(), 65536);
    Clock::duration ours{0};
    Clock::duration direct{0};
    for (auto _ : state) {
        auto start = Clock::now();
        auto result = converter.resample(audio, 48000.0);
        benchmark::DoNotOptimize(result.data());
        ours += Clock::now() - start;

        start = Clock::now();
        bare.reset();
        std::size_t next = 0;
        const InputBlock serve = [&](std::uint32_t wanted, InputStatus& status) -> const AudioPCMBuffer* {
            if (next >= audio.size()) {
                status = InputStatus::endOfStream;
                return nullptr;
            }
            const std::size_t take = std::min<std::size_t>({65536, audio.size() - next, std::max(1u, wanted)});
            std::copy_n(audio.begin() + static_cast<std::ptrdiff_t>(next), take, input.floatChannelData()[0]);
            input.setFrameLength(static_cast<std::uint32_t>(take));
            next += take;
            status = InputStatus::haveData;
            return &input;
        };
        std::vector<float> collected;
        collected.reserve(result.size() + 65536);
        for (ConvertStatus status = ConvertStatus::haveData; status != ConvertStatus::endOfStream;) {
            status = bare.convert(output, serve);
            const float* samples = output.floatChannelData()[0];
            collected.insert(collected.end(), samples, samples + output.frameLength());
        }
        benchmark::DoNotOptimize(collected.data());
        direct += Clock::now() - start;
    }
    const double audioSeconds = kSeconds * static_cast<double>(state.iterations());
    const double oursSeconds = std::chrono::duration<double>(ours).count();
    const double directSeconds = std::chrono::duration<double>(direct).count();
    state.counters["resample_x_realtime"] = audioSeconds / oursSeconds;
    state.counters["bare_x_realtime"] = audioSeconds / directSeconds;
    state.counters["bare_over_resample"] = (audioSeconds / directSeconds) / (audioSeconds / oursSeconds);
}
BENCHMARK(BM_ResampleAgainstBareConverter)
    ->ArgName("quality")
    ->Arg(static_cast<int>(ombrisonic::AudioConverter::ResamplerQuality::fast))
    ->Arg(static_cast<int>(ombrisonic::AudioConverter::ResamplerQuality::balanced))
    ->Arg(static_cast<int>(ombrisonic::AudioConverter::ResamplerQuality::best))
    ->Unit(benchmark::kMillisecond);

// AudioConverter::resampleBuffer on a minute of 48 kHz interleaved stereo
// (as a capture or file hands it over) to 16 kHz mono, against the bare
// converter fed the same buffer in 64k-frame blocks, timed alternately. Goal:
// bare_over_resample at most 1.2. Run on one core.
void BM_ResampleStereoBufferAgainstBareConverter(benchmark::State& state) {
    using namespace platform::audio;
    using Clock = std::chrono::steady_clock;
    const auto mono = testSignal(48000.0);
    const AudioFormat stereo{48000.0, 2, CommonFormat::float32, true};
    const auto frames = static_cast<std::uint32_t>(mono.size());
    AudioPCMBuffer buffer(stereo, frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
        buffer.floatChannelData()[0][2 * i] = mono[i];
        buffer.floatChannelData()[0][2 * i + 1] = -mono[i];
    }
    buffer.setFrameLength(frames);
    ombrisonic::AudioConverter converter(16000.0);
    PCMConverter bare(stereo, AudioFormat::monoFloat(16000.0));
    AudioPCMBuffer input(stereo, 65536);
    AudioPCMBuffer output(bare.outputFormat(), 65536);
    Clock::duration ours{0};
    Clock::duration direct{0};
    for (auto _ : state) {
        auto start = Clock::now();
        auto result = converter.resampleBuffer(buffer);
        benchmark::DoNotOptimize(result.data());
        ours += Clock::now() - start;

        start = Clock::now();
        bare.reset();
        std::uint32_t next = 0;
        const InputBlock serve = [&](std::uint32_t wanted, InputStatus& status) -> const AudioPCMBuffer* {
            if (next >= frames) {
                status = InputStatus::endOfStream;
                return nullptr;
            }
            const std::uint32_t take = std::min({65536u, frames - next, std::max(1u, wanted)});
            std::copy_n(buffer.floatChannelData()[0] + 2 * std::size_t{next}, 2 * std::size_t{take},
                        input.floatChannelData()[0]);
            input.setFrameLength(take);
            next += take;
            status = InputStatus::haveData;
            return &input;
        };
        std::vector<float> collected;
        collected.reserve(result.size() + 65536);
        for (ConvertStatus status = ConvertStatus::haveData; status != ConvertStatus::endOfStream;) {
            status = bare.convert(output, serve);
            const float* samples = output.floatChannelData()[0];
            collected.insert(collected.end(), samples, samples + output.frameLength());
        }
        benchmark::DoNotOptimize(collected.data());
        direct += Clock::now() - start;
    }
    const double audioSeconds = kSeconds * static_cast<double>(state.iterations());
    const double oursSeconds = std::chrono::duration<double>(ours).count();
    const double directSeconds = std::chrono::duration<double>(direct).count();
    state.counters["resample_x_realtime"] = audioSeconds / oursSeconds;
    state.counters["bare_x_realtime"] = audioSeconds / directSeconds;
    state.counters["bare_over_resample"] = oursSeconds / directSeconds;
}
BENCHMARK(BM_ResampleStereoBufferAgainstBareConverter)->Unit(benchmark::kMillisecond);

}  // namespace

// The process's temporary folder after an hour's import, removed as a quit
// removes it with all the time it needs: the file's copy (an hour of 16 kHz
// 16-bit WAV, 115 MB) and its 72 pieces of 50 s (3.2 MB of float samples
// each), written anew before each removal (not timed), their pages still in
// the cache as at a quit. A quit gives this 250 ms and leaves the rest to the
// next start.
void BM_RemoveAnHoursImportAtQuit(benchmark::State& state) {
    namespace fs = std::filesystem;
    const tvtest::ScratchDir scratch;
    const char* const previous = std::getenv("XDG_CACHE_HOME");
    const std::string kept = previous ? previous : "";
    ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
    const std::vector<char> piece(3'200'000, 1);
    const std::vector<char> copy(115'200'000, 1);
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = ombrisonic::privateDiskTemporaryDirectory();
        std::ofstream(folder / "copy.wav", std::ios::binary).write(copy.data(), static_cast<std::streamsize>(copy.size()));
        for (int i = 0; i < 72; ++i) {
            std::ofstream(folder / ("piece-" + std::to_string(i) + ".wav"), std::ios::binary)
                .write(piece.data(), static_cast<std::streamsize>(piece.size()));
        }
        state.ResumeTiming();
        ombrisonic::removeOwnTemporaryFiles();
    }
    if (previous) {
        ::setenv("XDG_CACHE_HOME", kept.c_str(), 1);
    } else {
        ::unsetenv("XDG_CACHE_HOME");
    }
}
BENCHMARK(BM_RemoveAnHoursImportAtQuit)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK_MAIN();
