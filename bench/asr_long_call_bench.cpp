// One 60 s `transcribe` call against four calls of its 15 s windows: what the
// long call's windows, empty-decode retries and seam-gap probes cost in model
// runs. Goal, on speech-like audio: the call's encoder time at most 1.3 x the
// windows' ("encoder_time_ratio" <= 1.3) and the same tokens ("tokens_call"
// equal to "tokens_windows").
//
// Audio, written in the fixture frame code (a token every fourth frame):
// - speech-like: four windows of 187 encoder frames, speech energy in every
//   frame of a word and a short pause after every third word, in the samples
//   the fixture front end does not read. The code stays on the recording's
//   frame grid, so the call can read every token the windows read.
// - half-frame windows: four windows of exactly 15 s (240,000 samples, 187.5
//   frames) with the bare code. Windows 1 and 3 begin half a frame off the
//   recording's grid, where the fixture front end reads none of their code:
//   to the call they are 30 s of sound without words. It shows what the
//   recovery passes cost on such audio (noise, music) and that they invent
//   nothing: the call gives the 92 tokens of windows 0 and 2.
//
// The call runs on one worker, as the four windows run one after another, so
// the encoder time compares work and not how runs share the cores.
// Counters: preprocessor, encoder and joint runs of the call and of the
// windows and their ratios; encoder time inside the runtime and its ratio
// (the median of the ratios within each pair of passes, the order swapped
// every other pair);
// tokens of each side; "plan_windows" = windows of the call's plan;
// "extra_encoder_runs" = the call's encoder runs beyond its plan windows
// (empty-decode retries and seam-gap probes); "extra_runs_that_changed" = the
// retries and probes whose tokens the call kept (recovery log lines).
//
// BM_LongCallSpeechLikeRealEncoder runs on the set written at start by
// tools/make_bench_asr_set.py, whose encoder does real work (the goal's case).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string_view>
#include <vector>

#include "FrameCode.h"
#include "TestSupport.h"
#include "WorkingEncoderSet.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "platform/ml/ML.h"

namespace {

using namespace ombrisonic;

constexpr std::size_t kWindows = 4;

enum class Audio { speechLike, halfFrameWindows };

std::vector<float> codedAudio(Audio kind) {
    const bool speechLike = kind == Audio::speechLike;
    const std::size_t windowSamples = speechLike ? 187 * asrtest::kSamplesPerFrame : 240000;
    const std::size_t windowFrames = windowSamples / asrtest::kSamplesPerFrame;
    std::vector<float> audio;
    for (std::size_t w = 0; w < kWindows; ++w) {
        std::vector<asrtest::CodedFrame> frames(windowFrames);
        for (std::size_t f = 2; f + 2 < frames.size(); f += 4) {
            frames[f] = {static_cast<int>(1 + (f / 4 + w) % 11), 1, 0.9F};
        }
        std::vector<float> window = asrtest::encodeFrames(frames, windowSamples);
        for (std::size_t f = 0; speechLike && f < windowFrames; ++f) {
            // A word is the four frames of a token; every third word is followed by a pause.
            if ((f / 4) % 3 == 2) continue;
            float* frame = window.data() + f * asrtest::kSamplesPerFrame;
            for (std::size_t j = 128; j < asrtest::kSamplesPerFrame; ++j) {
                frame[j] = 0.05F * static_cast<float>((j * 7 + f * 13) % 17) / 16.0F * (j % 2 == 0 ? 1.0F : -1.0F);
            }
        }
        audio.insert(audio.end(), window.begin(), window.end());
    }
    return audio;
}

struct Runs {
    double preprocessor = 0;
    double encoder = 0;
    double joint = 0;
    double encoderMs = 0;
    double tokens = 0;
    void add(const Runs& other) {
        preprocessor += other.preprocessor;
        encoder += other.encoder;
        joint += other.joint;
        encoderMs += other.encoderMs;
        tokens += other.tokens;
    }
};

platform::ml::ModelRunStatistics statistics(const AsrModels::ModelPointer& model) {
    return model ? model->runStatistics() : platform::ml::ModelRunStatistics{};
}

template <typename Transcribe>
Runs measured(const AsrModels& models, Transcribe&& transcribe) {
    for (const auto* model : {&models.preprocessor(), &models.encoder(), &models.decoder(), &models.joint()}) {
        if (*model) (*model)->resetRunStatistics();
    }
    Runs runs;
    runs.tokens = static_cast<double>(transcribe());
    runs.preprocessor = static_cast<double>(statistics(models.preprocessor()).calls);
    const platform::ml::ModelRunStatistics encoder = statistics(models.encoder());
    runs.encoder = static_cast<double>(encoder.calls);
    runs.encoderMs = std::chrono::duration<double, std::milli>(encoder.time).count();
    runs.joint = static_cast<double>(statistics(models.joint()).calls);
    return runs;
}

std::size_t tokensOf(const ASRResult& result) { return result.tokenTimings ? result.tokenTimings->size() : 0; }

void longCall(benchmark::State& state, const std::filesystem::path& set, Audio kind) {
    platform::ml::ModelConfiguration configuration = AsrModels::defaultConfiguration();
    configuration.intraOpThreadCount = 1;
    const AsrModels models = AsrModels::loadLocal(set, AsrModelVersion::v3, configuration);
    const auto manager = std::make_shared<AsrManager>(ASRConfig{.parallelChunkConcurrency = 1}, models);
    const std::vector<float> audio = codedAudio(kind);
    const std::size_t windowSamples = audio.size() / kWindows;

    std::atomic<std::int64_t> planWindows{0};
    manager->setWindowHandler([&](const AsrManager::WindowProgress& p) { planWindows = p.windowCount; });
    std::atomic<int> changed{0};
    AppLogger::setMirrorsToConsole(false);
    AppLogger::setRecordSink([&](AppLogger::Level, std::string_view, std::string_view, std::string_view message) {
        if (message.starts_with("Empty decode of") || message.starts_with("Seam-gap repair: recovered")) ++changed;
    });

    const auto runCall = [&] {
        return measured(models, [&] {
            TdtDecoderState decoderState(2);
            return tokensOf(manager->transcribe(std::span<const float>(audio), decoderState));
        });
    };
    const auto runWindows = [&] {
        return measured(models, [&] {
            std::size_t tokens = 0;
            for (std::size_t k = 0; k < kWindows; ++k) {
                TdtDecoderState decoderState(2);
                tokens += tokensOf(manager->transcribe(
                    std::span<const float>(audio).subspan(k * windowSamples, windowSamples), decoderState));
            }
            return tokens;
        });
    };
    Runs call;
    Runs windows;
    std::vector<double> timeRatios;
    std::size_t n = 0;
    for (auto _ : state) {
        // Every other pair runs the windows first; the time ratio is taken within
        // each pair and its median reported, so load that comes and goes on a
        // shared machine falls on both sides.
        Runs c;
        Runs w;
        if (n % 2 == 1) w = runWindows();
        c = runCall();
        if (n % 2 == 0) w = runWindows();
        call.add(c);
        windows.add(w);
        timeRatios.push_back(c.encoderMs / w.encoderMs);
        ++n;
    }
    std::sort(timeRatios.begin(), timeRatios.end());
    const std::size_t mid = timeRatios.size() / 2;
    const double medianTimeRatio = timeRatios.empty()            ? 0.0
                                   : timeRatios.size() % 2 == 1 ? timeRatios[mid]
                                                                : (timeRatios[mid - 1] + timeRatios[mid]) / 2;
    AppLogger::setRecordSink(nullptr);
    AppLogger::setMirrorsToConsole(true);

    const auto per = [n](double v) { return v / static_cast<double>(n); };
    state.counters["preprocessor_runs_call"] = per(call.preprocessor);
    state.counters["preprocessor_runs_windows"] = per(windows.preprocessor);
    state.counters["encoder_runs_call"] = per(call.encoder);
    state.counters["encoder_runs_windows"] = per(windows.encoder);
    state.counters["encoder_runs_ratio"] = call.encoder / windows.encoder;
    state.counters["encoder_ms_call"] = per(call.encoderMs);
    state.counters["encoder_ms_windows"] = per(windows.encoderMs);
    state.counters["encoder_time_ratio"] = medianTimeRatio;
    state.counters["joint_runs_call"] = per(call.joint);
    state.counters["joint_runs_windows"] = per(windows.joint);
    state.counters["joint_runs_ratio"] = call.joint / windows.joint;
    state.counters["tokens_call"] = per(call.tokens);
    state.counters["tokens_windows"] = per(windows.tokens);
    state.counters["plan_windows"] = static_cast<double>(planWindows.load());
    state.counters["extra_encoder_runs"] = per(call.encoder) - static_cast<double>(planWindows.load());
    state.counters["extra_runs_that_changed"] = per(changed.load());
}

const std::filesystem::path& fixtureSet() {
    static const std::filesystem::path set = tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3");
    return set;
}

void BM_LongCallSpeechLike(benchmark::State& state) { longCall(state, fixtureSet(), Audio::speechLike); }
BENCHMARK(BM_LongCallSpeechLike)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LongCallHalfFrameWindows(benchmark::State& state) { longCall(state, fixtureSet(), Audio::halfFrameWindows); }
BENCHMARK(BM_LongCallHalfFrameWindows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LongCallSpeechLikeRealEncoder(benchmark::State& state) {
    const auto& set = benchsets::workingEncoderSet();
    if (!set) {
        state.SkipWithError("tools/make_bench_asr_set.py failed (needs /usr/bin/python3 with onnx and numpy)");
        return;
    }
    longCall(state, *set, Audio::speechLike);
}
BENCHMARK(BM_LongCallSpeechLikeRealEncoder)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_LongCallHalfFrameWindowsRealEncoder(benchmark::State& state) {
    const auto& set = benchsets::workingEncoderSet();
    if (!set) {
        state.SkipWithError("tools/make_bench_asr_set.py failed (needs /usr/bin/python3 with onnx and numpy)");
        return;
    }
    longCall(state, *set, Audio::halfFrameWindows);
}
BENCHMARK(BM_LongCallHalfFrameWindowsRealEncoder)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
