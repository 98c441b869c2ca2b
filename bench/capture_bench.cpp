// Cost of the dictation capture path per 2,048-frame 48 kHz buffer (the tap
// runs every 42.7 ms), and the speed of cutting a recording into chunk files.

#include <benchmark/benchmark.h>

#include "TestSupport.h"
#include "platform/audio/BufferCaptureSource.h"
#include "platform/audio/WAVWriter.h"
#include "talvero/AudioFiles.h"
#include "talvero/AudioRecorder.h"
#include "talvero/LiveAudioCapture.h"
#include "talvero/TranscriptionEngine.h"

#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/TdtDecoderState.h"
#include "ombrisonic/foundation/Environment.h"

#include <cmath>
#include <numbers>

namespace {

using platform::audio::AudioFormat;
using platform::audio::BufferCaptureSource;

// The first two benchmarks push synthetic audio through a capture source by hand, one buffer per
// iteration, and express the cost as a share of the time between real buffers. The third cuts a
// long file into chunks and deletes them. The last two share one fixture, with one loaded model
// and one set of recordings, so their difference is the engine's own cost; they must be compared
// at the same length argument.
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

// Inverted rates give (time per iteration) / value: microseconds, and the
// percentage of the tap period one buffer costs.
void reportShareOfTapPeriod(benchmark::State& state) {
    const auto perIteration = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;
    // At 100 microseconds per buffer this shows 100, and the next counter shows about 0.23, since
    // 100 microseconds is 0.23 percent of 42.7 ms.
    state.counters["us_per_buffer"] = benchmark::Counter(1e-6, perIteration);
    state.counters["pct_of_tap_period"] = benchmark::Counter(tapPeriodSeconds / 100.0, perIteration);
}

void BM_RecorderTapPerBuffer(benchmark::State& state) {
    tvtest::ScratchDir folder;
    auto source = std::make_shared<BufferCaptureSource>(AudioFormat::monoFloat(48000));
    const auto audio = speechLike(2048 * 64);
    source->append(audio);
    talvero::AudioRecorder recorder(source, talvero::Clock::system(), folder.path());
    recorder.start(std::nullopt, 1.0);
    for (auto _ : state) {
        // A zero return means the queued audio has run out. The refill is kept out of the timing,
        // and the second feed makes sure this iteration still pays for one buffer like the others.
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
    // Each finished segment is deleted at once, so a long run does not fill the scratch folder.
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
    // Segment files may still be being written after the stop; waiting here keeps those writes
    // from running into the removal of the folder when the function returns.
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
            // Integer division gives both samples of a frame the same time, so left and right are
            // identical.
            interleaved[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 330 * (i / 2) / 44100.0));
        }
        platform::audio::WAVWriter writer(file, 44100, 2);
        writer.write(interleaved.data(), interleaved.size() / 2);
        writer.close();
    }
    for (auto _ : state) {
        // Deleting the chunks is part of the timed work. It also leaves the folder holding just
        // the source recording before the next pass.
        for (const auto& chunk : talvero::decodeAudioFile(file, 50.0, folder.path())) std::filesystem::remove(chunk);
    }
    // The value is scaled by the iteration count: a pass of 0.5 s over 300 s of audio shows 600.
    state.counters["x_real_time"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeAudioFile)->Unit(benchmark::kMillisecond);

// The engine's overhead over the recognizer it wraps: the same file through
// TranscriptionEngine::transcribe and AsrManager::transcribe (Japanese
// fixture set, silence apart from a token every second).
struct EngineFixture {
    tvtest::ScratchDir scratch;
    // Members are built in order of declaration: the scratch folder must exist before its path
    // goes into the environment, and both must be in place before the constructor body asks for
    // the cache directory.
    ombrisonic::ScopedEnvironment environment{{"XDG_DATA_HOME", scratch.path().string()}};
    talvero::ModelDescriptor model{.id = "parakeet-ja", .name = "Parakeet Japanese", .version = ombrisonic::AsrModelVersion::tdtJa};
    talvero::TranscriptionEngine engine;

    EngineFixture() {
        const auto cache = ombrisonic::AsrModels::defaultCacheDirectory(ombrisonic::AsrModelVersion::tdtJa);
        // A recursive copy creates the last directory of its target but not missing parents, so
        // the whole path is made first. The model can be loaded only after the copy.
        std::filesystem::create_directories(cache);
        std::filesystem::copy(tvtest::fixturePath("asr/parakeet-ja"), cache, std::filesystem::copy_options::recursive);
        engine.loadModel(model);
    }
    std::filesystem::path recording(std::size_t seconds) {
        const auto path = scratch / ("recording-" + std::to_string(seconds) + ".wav");
        // A recording is written once per length and reused, so both benchmarks read the very same
        // file.
        if (!std::filesystem::exists(path)) {
            std::vector<float> samples(16000 * seconds, 0.0f);
            // Ten seconds gives ten markers, at samples 0, 16,000 and so on up to 144,000. Float
            // output stores these tiny values without rounding.
            for (std::size_t s = 0; s < seconds; ++s) samples[s * 16000] = 2.0f / 16384.0f;  // token 1
            platform::audio::WAVWriter writer(path, 16000, 1, platform::audio::WAVSampleFormat::float32);
            writer.write(samples.data(), samples.size());
            writer.close();
        }
        return path;
    }
};

// Built on first use, so the model is loaded once, before the timed loop of whichever benchmark
// asks first.
EngineFixture& engineFixture() {
    static EngineFixture fixture;
    return fixture;
}

void BM_EngineTranscribe(benchmark::State& state) {
    auto& fixture = engineFixture();
    const auto file = fixture.recording(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(fixture.engine.transcribe(file, fixture.model, "auto"));
}
BENCHMARK(BM_EngineTranscribe)->Arg(10)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_RecognizerTranscribe(benchmark::State& state) {
    auto& fixture = engineFixture();
    const auto file = fixture.recording(static_cast<std::size_t>(state.range(0)));
    const auto manager = fixture.engine.manager();
    for (auto _ : state) {
        // A fresh decoder state per pass keeps one transcription from influencing the next;
        // building it is part of the measured time.
        ombrisonic::TdtDecoderState decoderState(manager->decoderLayerCount());
        benchmark::DoNotOptimize(manager->transcribe(file, decoderState));
    }
}
BENCHMARK(BM_RecognizerTranscribe)->Arg(10)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
