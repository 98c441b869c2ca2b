// Our overhead around the models on the public export's layout: one
// `transcribe` of 60 s of audio (the long-audio pipeline, one worker) against
// the time spent inside the runtime by its preprocessor, encoder and fused
// decoder-and-joint step. The bench set's encoder does three large matrix
// products per window, so model time dominates as it does with the real
// 0.6B encoder; the ratio is what the pipeline adds around the models.

#include <benchmark/benchmark.h>

#include "ChunkTestRecordings.h"
#include "TestSupport.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/AsrModels.h"
#include "platform/ml/ML.h"

#include <chrono>
#include <vector>

// The per-model run timer of platform/ml comes with its prepared predictions;
// without it only the whole transcription is timed.
#if __has_include("platform/ml/PreparedPrediction.h")
#define TV_MODEL_RUN_TIMER 1
#else
#define TV_MODEL_RUN_TIMER 0
#endif

namespace {

using namespace ombrisonic;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kFrames = 750;  // 60 s of 80 ms encoder frames

ASRConfig oneWorker() { return ASRConfig{.parallelChunkConcurrency = 1}; }

void BM_Transcribe60sPublicExport(benchmark::State& state) {
    const AsrModels models = AsrModels::loadLocal(tvtest::fixturePath("asr/export-bench"), AsrModelVersion::v3);
    const auto manager = std::make_shared<AsrManager>(oneWorker(), models);
    [[maybe_unused]] const std::vector<platform::ml::Model*> runtimeModels{models.preprocessor().get(), models.encoder().get(),
                                                          models.decoder().get()};  // the step is also the joint
    // A token every fourth frame, as dense as ordinary speech, over a quiet hum.
    const std::vector<float> audio = chunktest::codedRecording(kFrames, 30, 900, 4).samples;
    double total = 0;
    double inRuntime = 0;
    std::uint64_t calls = 0;
    std::vector<double> perModel(3, 0.0);  // preprocessor, encoder, step
    std::uint64_t stepCalls = 0;
    std::size_t tokens = 0;
    for (auto _ : state) {
#if TV_MODEL_RUN_TIMER
        for (const auto* model : runtimeModels) model->resetRunStatistics();
#endif
        TdtDecoderState decoderState(2);
        const auto start = Clock::now();
        const ASRResult result = manager->transcribe(std::span<const float>(audio), decoderState);
        total += std::chrono::duration<double>(Clock::now() - start).count();
#if TV_MODEL_RUN_TIMER
        for (std::size_t m = 0; m < runtimeModels.size(); ++m) {
            const auto statistics = runtimeModels[m]->runStatistics();
            const double seconds = std::chrono::duration<double>(statistics.time).count();
            inRuntime += seconds;
            perModel[m] += seconds;
            calls += statistics.calls;
            if (m == 2) stepCalls += statistics.calls;
        }
#endif
        tokens += result.tokenTimings ? result.tokenTimings->size() : 0;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["transcribe_ms"] = 1000.0 * total / iterations;
    state.counters["tokens"] = static_cast<double>(tokens) / iterations;
    if (calls > 0) {
        state.counters["runtime_ms"] = 1000.0 * inRuntime / iterations;
        state.counters["transcribe_over_runtime"] = total / inRuntime;
        state.counters["runtime_calls"] = static_cast<double>(calls) / iterations;
        // Where the runtime's time goes, and the time spent outside it.
        state.counters["encoder_ms"] = 1000.0 * perModel[1] / iterations;
        state.counters["step_ms"] = 1000.0 * perModel[2] / iterations;
        state.counters["step_calls"] = static_cast<double>(stepCalls) / iterations;
        state.counters["outside_ms"] = 1000.0 * (total - inRuntime) / iterations;
    }
}
BENCHMARK(BM_Transcribe60sPublicExport)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

#undef TV_MODEL_RUN_TIMER

BENCHMARK_MAIN();
