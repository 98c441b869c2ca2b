// Whole batch-recognizer pipeline on 60 s of audio (four windows of about 15 s) against
// the time spent inside the runtime's run calls of its four models. The ratio
// "pipeline_over_runtime" is what the recognizer adds around the models
// (buffers, the decode loop, copies, seams, result assembly); goal: at most
// 1.03 on a model set whose encoder does real work. That set is written at
// start by tools/make_bench_asr_set.py (about 20 ms of encoder per second of
// audio); the fixture set, whose models do almost no arithmetic, shows the
// recognizer's own cost bare.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>

#include "FrameCode.h"
#include "TestSupport.h"
#include "WorkingEncoderSet.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/AsrModels.h"
#include "platform/ml/ML.h"

namespace {

using namespace ombrisonic;
using Clock = std::chrono::steady_clock;

// 187 encoder frames of 1,280 samples (14.96 s): a whole number of frames, so
// the windows' frame code stays on the frame grid of the whole recording and
// one call over all four reads the same tokens as four calls.
constexpr std::size_t kWindowSamples = 187 * 1280;
constexpr std::size_t kWindows = 4;  // about 60 s

// Four windows with a token every fourth frame, as dense as ordinary speech.
std::vector<float> codedAudio() {
    std::vector<float> audio;
    for (std::size_t w = 0; w < kWindows; ++w) {
        std::vector<asrtest::CodedFrame> frames(kWindowSamples / asrtest::kSamplesPerFrame);
        for (std::size_t f = 2; f + 2 < frames.size(); f += 4) {
            frames[f] = {static_cast<int>(1 + (f / 4 + w) % 11), 1, 0.9F};
        }
        const std::vector<float> window = asrtest::encodeFrames(frames, kWindowSamples);
        audio.insert(audio.end(), window.begin(), window.end());
    }
    return audio;
}

std::chrono::nanoseconds runtimeTime(const AsrModels& models) {
    std::chrono::nanoseconds total{0};
    for (const auto* model : {&models.preprocessor(), &models.encoder(), &models.decoder(), &models.joint()}) {
        if (*model) total += (*model)->runStatistics().time;
    }
    return total;
}

void resetRuntimeTime(const AsrModels& models) {
    for (const auto* model : {&models.preprocessor(), &models.encoder(), &models.decoder(), &models.joint()}) {
        if (*model) (*model)->resetRunStatistics();
    }
}

void pipeline(benchmark::State& state, const std::filesystem::path& set) {
    const AsrModels models = AsrModels::loadLocal(set, AsrModelVersion::v3);
    const auto manager = std::make_shared<AsrManager>(ASRConfig::defaultConfig(), models);
    const std::vector<float> audio = codedAudio();
    std::size_t tokens = 0;
    resetRuntimeTime(models);
    Clock::duration wall{0};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (std::size_t w = 0; w < kWindows; ++w) {
            TdtDecoderState decoderState(2);
            const ASRResult result = manager->transcribe(
                std::span<const float>(audio).subspan(w * kWindowSamples, kWindowSamples), decoderState);
            tokens += result.tokenTimings ? result.tokenTimings->size() : 0;
        }
        wall += Clock::now() - start;
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double pipelineMs = std::chrono::duration<double, std::milli>(wall).count() / iterations;
    const double runtimeMs = std::chrono::duration<double, std::milli>(runtimeTime(models)).count() / iterations;
    state.counters["pipeline_ms"] = pipelineMs;
    state.counters["runtime_ms"] = runtimeMs;
    state.counters["own_ms_per_minute"] = pipelineMs - runtimeMs;
    state.counters["pipeline_over_runtime"] = pipelineMs / runtimeMs;
    state.counters["tokens"] = static_cast<double>(tokens) / iterations;
}

void BM_Pipeline60sV3(benchmark::State& state) { pipeline(state, tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3")); }
BENCHMARK(BM_Pipeline60sV3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Pipeline60sV3RealEncoder(benchmark::State& state) {
    const auto& set = benchsets::workingEncoderSet();
    if (!set) {
        state.SkipWithError("tools/make_bench_asr_set.py failed (needs /usr/bin/python3 with onnx and numpy)");
        return;
    }
    pipeline(state, *set);
}
BENCHMARK(BM_Pipeline60sV3RealEncoder)->Unit(benchmark::kMillisecond)->MinTime(4.0);

// The same audio in one call, through the chunk pipeline's overlapping
// windows: the same tokens (184) as the four calls.
void BM_Pipeline60sOneCall(benchmark::State& state) {
    const AsrModels models = AsrModels::loadLocal(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), AsrModelVersion::v3);
    const auto manager = std::make_shared<AsrManager>(ASRConfig::defaultConfig(), models);
    const std::vector<float> audio = codedAudio();
    std::size_t tokens = 0;
    for (auto _ : state) {
        TdtDecoderState decoderState(2);
        const ASRResult result = manager->transcribe(std::span<const float>(audio), decoderState);
        tokens = result.tokenTimings ? result.tokenTimings->size() : 0;
    }
    state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_Pipeline60sOneCall)->Unit(benchmark::kMillisecond);

// Cold start on the fixture set: load the models, build the recognizer and
// transcribe one 15 s window. "recognizer_ms" is the recognizer's constructor
// alone (it prewarms the array cache). The runtime environment is process-wide
// and stays warm between iterations.
void BM_ColdStartToFirstResult(benchmark::State& state) {
    const std::vector<float> audio = codedAudio();
    const auto window = std::span<const float>(audio).first(kWindowSamples);
    Clock::duration constructing{0};
    for (auto _ : state) {
        const AsrModels models =
            AsrModels::loadLocal(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), AsrModelVersion::v3);
        const auto start = Clock::now();
        const auto manager = std::make_shared<AsrManager>(ASRConfig::defaultConfig(), models);
        constructing += Clock::now() - start;
        TdtDecoderState decoderState(2);
        benchmark::DoNotOptimize(manager->transcribe(window, decoderState));
    }
    state.counters["recognizer_ms"] =
        std::chrono::duration<double, std::milli>(constructing).count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ColdStartToFirstResult)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
