// One hour of audio through the long-audio pipeline on the fixture v3 model
// set with 1 to 8 workers, every model loaded with one runtime thread. The
// fixture networks do little arithmetic, so this measures the pipeline's own
// cost (reads, padding, front end, decoder loop, merge) and how well the
// workers overlap. Counters: xRT = seconds of audio per second of wall time;
// speedup = xRT over the one-worker run's (run that one first); perWorker =
// speedup / workers (the goal is 0.85 or more up to the core count).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/ChunkProcessor.h"
#include "ombrisonic/foundation/ArrayAudioSampleSource.h"

namespace {

using namespace ombrisonic;

constexpr std::size_t kFrameSamples = 1280;
constexpr std::size_t kHourFrames = 45000;  // 3,600 s / 80 ms

// A token every three frames (ids cycling through the fixture's "w<id>"
// pieces) and energy in the samples the fixture front end ignores.
const std::vector<float>& hourOfAudio() {
    static const std::vector<float> samples = [] {
        std::vector<float> s(kHourFrames * kFrameSamples, 0.0f);
        for (std::size_t f = 0; f < kHourFrames; ++f) {
            float* frame = s.data() + f * kFrameSamples;
            if (f % 3 == 2 && f + 8 < kHourFrames) {
                frame[0] = static_cast<float>(30 + (f / 3) % 900 + 1) / 16384.0f;
                frame[1] = 1.0f / 16384.0f;
                frame[2] = 0.9f;
            }
            for (std::size_t j = 128; j < kFrameSamples; ++j) frame[j] = j % 2 == 0 ? 0.05f : -0.05f;
        }
        return s;
    }();
    return samples;
}

ASRConfig configWith(std::int64_t workers) { return ASRConfig{.parallelChunkConcurrency = workers}; }

void BM_HourOfAudio(benchmark::State& state) {
    const std::int64_t workers = state.range(0);
    platform::ml::ModelConfiguration configuration = AsrModels::defaultConfiguration();
    configuration.intraOpThreadCount = 1;
    const AsrModels models =
        AsrModels::loadLocal(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), AsrModelVersion::v3, configuration);
    const auto manager = std::make_shared<AsrManager>(configWith(workers), models);
    const std::vector<float>& samples = hourOfAudio();
    ChunkProcessor processor;
    processor.totalSamples = static_cast<std::int64_t>(samples.size());
    processor.sampleSource = std::make_shared<const ArrayAudioSampleSource>(samples);
    // One untimed pass builds and warms the workers, as a long-lived recognizer would have them.
    processor.processWindows(*manager, std::chrono::steady_clock::now(), {}, std::nullopt);
    std::size_t tokens = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const ASRResult result = processor.processWindows(*manager, start, {}, std::nullopt);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        tokens = result.tokenTimings->size();
        benchmark::DoNotOptimize(result);
    }
    const double xRT = 3600.0 * static_cast<double>(state.iterations()) / seconds;
    static double oneWorkerXRT = 0;
    if (workers == 1) oneWorkerXRT = xRT;
    state.counters["xRT"] = xRT;
    state.counters["tokens"] = static_cast<double>(tokens);
    if (oneWorkerXRT > 0) {
        state.counters["speedup"] = xRT / oneWorkerXRT;
        state.counters["perWorker"] = xRT / oneWorkerXRT / static_cast<double>(workers);
    }
}
BENCHMARK(BM_HourOfAudio)
    ->ArgName("workers")
    ->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Arg(8)
    ->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
