// The sliding-window recognizer on 60 s of audio streamed in 1 s buffers:
// the stream from start to finish (60 buffers, every window) against the time inside the
// runtime's run calls of the recognizer's models. "manager_over_runtime" is
// what the streaming layer and the recognizer add around the models;
// "stream_heap_kb" is the heap one stream holds after the 60 s (sample
// buffer, tokens, transcripts, its recognizer's array cache), models excluded.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <vector>

#include "FrameCode.h"
#include "TestSupport.h"
#include "WorkingEncoderSet.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/streaming/SlidingWindowAsrManager.h"
#include "ombrisonic/foundation/AppLogger.h"

namespace {

using Clock = std::chrono::steady_clock;
// Serves both as the sample rate and as the length of one buffer, which is what makes each buffer
// one second long.
constexpr std::size_t kRate = 16000;
constexpr std::size_t kSeconds = 60;

// A token every fourth frame, as dense as ordinary speech.
std::vector<float> codedMinute() {
    std::vector<asrtest::CodedFrame> frames(kSeconds * kRate / asrtest::kSamplesPerFrame);
    // Starts at frame 2 and leaves at least the last two frames empty. With 1,280 samples per
    // frame there are 750 frames, so f runs from 2 to 746 and 187 tokens are written. Ids cycle
    // from 1 to 7 (f = 2 gives 1, f = 26 gives 7, f = 30 gives 1 again), so neighbours never
    // repeat.
    for (std::size_t f = 2; f + 2 < frames.size(); f += 4) frames[f] = {static_cast<int>(1 + (f / 4) % 7), 1, 0.9F};
    return asrtest::encodeFrames(frames, kSeconds * kRate);
}

// Each pass copies a full kRate samples, so the audio length must be a whole number of seconds.
// The coded minute has 960,000 samples and gives 60 buffers.
std::vector<platform::audio::AudioPCMBuffer> secondBuffers(const std::vector<float>& audio) {
    std::vector<platform::audio::AudioPCMBuffer> buffers;
    for (std::size_t at = 0; at < audio.size(); at += kRate) {
        platform::audio::AudioPCMBuffer buffer(platform::audio::AudioFormat::monoFloat(kRate), kRate);
        buffer.setFrameLength(kRate);
        std::copy(audio.begin() + static_cast<std::ptrdiff_t>(at),
                  audio.begin() + static_cast<std::ptrdiff_t>(at + kRate), buffer.floatChannelData()[0]);
        buffers.push_back(std::move(buffer));
    }
    return buffers;
}

std::chrono::nanoseconds runtimeTime(const ombrisonic::AsrModels& models) {
    std::chrono::nanoseconds total{0};
    // The list holds pointers to the models' handles, so no handle is copied; an empty handle is
    // skipped and adds nothing.
    for (const auto* model : {&models.preprocessor(), &models.encoder(), &models.decoder(), &models.joint()}) {
        if (*model) total += (*model)->runStatistics().time;
    }
    return total;
}

void resetRuntimeTime(const ombrisonic::AsrModels& models) {
    for (const auto* model : {&models.preprocessor(), &models.encoder(), &models.decoder(), &models.joint()}) {
        if (*model) (*model)->resetRunStatistics();
    }
}

void slidingMinute(benchmark::State& state, const std::filesystem::path& set) {
    // Drops messages below warning level, so that writing them cannot add to the timed stretch.
    ombrisonic::AppLogger::setMinimumLevel(ombrisonic::AppLogger::Level::warning);
    const auto models = ombrisonic::AsrModels::loadLocal(set, ombrisonic::AsrModelVersion::v3);
    const auto buffers = secondBuffers(codedMinute());
    // Called once, not per iteration: the model time then adds up over the whole loop just as wall
    // does, and both are divided by the iteration count at the end.
    resetRuntimeTime(models);
    Clock::duration wall{0};
    double heapBytes = 0;
    std::size_t characters = 0;
    for (auto _ : state) {
        // Taken before the manager exists, so its own allocations count towards the stream, while
        // the models and the input buffers are already part of the baseline.
        const std::size_t heapBefore = mallinfo2().uordblks;
        auto manager = ombrisonic::SlidingWindowAsrManager::create();
        manager->loadModels(models);
        // The clock starts after the manager is created and given its models, so wall covers only
        // the stream from startStreaming to the end of finish.
        const auto start = Clock::now();
        manager->startStreaming(ombrisonic::AudioSource::microphone);
        for (const auto& buffer : buffers) manager->streamAudio(buffer);
        characters = manager->finish().size();
        wall += Clock::now() - start;
        // Read while the manager is still alive, as it is destroyed only at the end of the pass.
        // Each reading becomes a double before the subtraction: the heap may have shrunk, and an
        // unsigned difference would wrap to a huge number.
        heapBytes += static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heapBefore);
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double managerMs = std::chrono::duration<double, std::milli>(wall).count() / iterations;
    const double runtimeMs = std::chrono::duration<double, std::milli>(runtimeTime(models)).count() / iterations;
    state.counters["manager_ms"] = managerMs;
    state.counters["runtime_ms"] = runtimeMs;
    state.counters["manager_over_runtime"] = managerMs / runtimeMs;
    state.counters["stream_heap_kb"] = heapBytes / iterations / 1024.0;
    // Length of the text from the last pass, not an average: characters is overwritten each time.
    state.counters["text_bytes"] = static_cast<double>(characters);
}

void BM_SlidingWindow60sV3(benchmark::State& state) {
    slidingMinute(state, tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"));
}
BENCHMARK(BM_SlidingWindow60sV3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SlidingWindow60sV3RealEncoder(benchmark::State& state) {
    const auto& set = benchsets::workingEncoderSet();
    if (!set) {
        // Returning here keeps the loop from being entered after the benchmark was marked as
        // skipped, and avoids dereferencing the empty set below.
        state.SkipWithError("tools/make_bench_asr_set.py failed (needs /usr/bin/python3 with onnx and numpy)");
        return;
    }
    slidingMinute(state, *set);
}
BENCHMARK(BM_SlidingWindow60sV3RealEncoder)->Unit(benchmark::kMillisecond)->MinTime(4.0);

}  // namespace

BENCHMARK_MAIN();
