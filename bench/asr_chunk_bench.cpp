// One hour of audio through the long-audio pipeline on the fixture v3 model
// set with 1, 2 and 4 workers. The fixture networks do little arithmetic, so
// this measures the pipeline's own cost (reads, padding, front end, decoder
// loop, merge) and how well the workers overlap, with the runtime's threads
// shared out among the workers or left at the runtime's default. Counters: xRT = seconds of
// audio per second of wall time.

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

ASRConfig configWith(std::int64_t workers) {
    const ASRConfig& d = ASRConfig::defaultConfig();
    return ASRConfig(d.sampleRate(), d.tdtConfig(), d.encoderHiddenSize(), workers, d.streamingEnabled(),
                     d.streamingThreshold(), d.melChunkContextOverride(), d.dualDecodeArbitration(),
                     d.seamGapRepair(), d.seamGapRepairMinGapSeconds(), d.seamTimingRealignment(),
                     d.resamplerQuality());
}

void BM_HourOfAudio(benchmark::State& state) {
    const std::int64_t workers = state.range(0);
    // Second argument 1: the hardware threads shared out among the workers;
    // 0: the runtime's default for every model.
    platform::ml::ModelConfiguration configuration = AsrModels::defaultConfiguration();
    if (state.range(1) == 1) configuration.intraOpThreadCount = ChunkProcessor::intraOpThreadsPerWorker(workers);
    const AsrModels models =
        AsrModels::loadLocal(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), AsrModelVersion::v3, configuration);
    const auto manager = std::make_shared<AsrManager>(configWith(workers), models);
    const std::vector<float>& samples = hourOfAudio();
    ChunkProcessor processor;
    processor.totalSamples = static_cast<std::int64_t>(samples.size());
    processor.sampleSource = std::make_shared<const ArrayAudioSampleSource>(samples);
    std::size_t tokens = 0;
    for (auto _ : state) {
        const ASRResult result = processor.processWindows(*manager, std::chrono::steady_clock::now(), {}, std::nullopt);
        tokens = result.tokenTimings->size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["xRT"] = benchmark::Counter(3600.0 * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["intraOp"] = configuration.intraOpThreadCount;
}
BENCHMARK(BM_HourOfAudio)
    ->ArgsProduct({{1, 2, 4}, {1, 0}})
    ->ArgNames({"workers", "sharedThreads"})
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
