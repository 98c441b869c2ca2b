// Cost of the dictation capture path per 2,048-frame 48 kHz buffer (the tap
// runs every 42.7 ms), and the speed of cutting a recording into chunk files.

#include <benchmark/benchmark.h>

#include "TestSupport.h"
#include "platform/audio/BufferCaptureSource.h"
#include "platform/audio/WAVWriter.h"
#include "talvero/AudioFiles.h"
#include "talvero/AudioRecorder.h"
#include "talvero/LiveAudioCapture.h"

#include <cmath>
#include <numbers>

namespace {

using platform::audio::AudioFormat;
using platform::audio::BufferCaptureSource;

constexpr double tapPeriodSeconds = 2048.0 / 48000.0;

std::vector<float> speechLike(std::size_t frames) {
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        samples[i] = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 220 * t) *
                                        (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 3 * t)));
    }
    return samples;
}

void reportShareOfTapPeriod(benchmark::State& state) {
    state.counters["us_per_buffer"] =
        benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["share_of_42.7ms"] = benchmark::Counter(
        1.0 / tapPeriodSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RecorderTapPerBuffer(benchmark::State& state) {
    tvtest::ScratchDir folder;
    auto source = std::make_shared<BufferCaptureSource>(AudioFormat::monoFloat(48000));
    const auto audio = speechLike(2048 * 64);
    source->append(audio);
    talvero::AudioRecorder recorder(source, talvero::Clock::system(), folder.path());
    recorder.start(std::nullopt, 1.0);
    for (auto _ : state) {
        if (source->feed(1) == 0) {
            state.PauseTiming();
            source->append(audio);
            state.ResumeTiming();
            source->feed(1);
        }
    }
    recorder.cancel();
    reportShareOfTapPeriod(state);
}
BENCHMARK(BM_RecorderTapPerBuffer);

void BM_LiveDetectorPerBuffer(benchmark::State& state) {
    tvtest::ScratchDir folder;
    auto source = std::make_shared<BufferCaptureSource>(AudioFormat::monoFloat(48000));
    const auto audio = speechLike(2048 * 64);
    source->append(audio);
    talvero::LiveAudioCapture capture(0.85, 18.0, 0.35, source, talvero::Clock::system(), folder.path());
    capture.setOnSegment([](const talvero::LiveAudioCapture::Segment& segment) {
        std::filesystem::remove(segment.url);
    });
    capture.start(std::nullopt, 1.0);
    for (auto _ : state) {
        if (source->feed(1) == 0) {
            state.PauseTiming();
            source->append(audio);
            state.ResumeTiming();
            source->feed(1);
        }
    }
    capture.stop();
    capture.waitForSegmentWrites();
    reportShareOfTapPeriod(state);
}
BENCHMARK(BM_LiveDetectorPerBuffer);

// A 5-minute 44.1 kHz stereo recording cut into 50 s chunks: times real time.
void BM_DecodeAudioFile(benchmark::State& state) {
    tvtest::ScratchDir folder;
    constexpr std::size_t seconds = 300;
    const auto file = folder / "recording.wav";
    {
        std::vector<float> interleaved(44100 * seconds * 2);
        for (std::size_t i = 0; i < interleaved.size(); ++i) {
            interleaved[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 330 * (i / 2) / 44100.0));
        }
        platform::audio::WAVWriter writer(file, 44100, 2);
        writer.write(interleaved.data(), interleaved.size() / 2);
        writer.close();
    }
    for (auto _ : state) {
        for (const auto& chunk : talvero::decodeAudioFile(file, 50.0, folder.path())) std::filesystem::remove(chunk);
    }
    state.counters["x_real_time"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeAudioFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
