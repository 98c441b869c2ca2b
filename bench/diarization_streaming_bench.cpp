// Streaming diarizers on the tone-voice fixture models (one intra-op thread):
// the Sortformer streamed over 10 minutes, the whole-file Sortformer over 1 h
// (read from a sample source),
// Nemotron 3 over 10 minutes and LS-EEND (a state-step model, 8 kHz) over 10 minutes. "overhead" is the share of wall time spent outside
// the models' run calls; Nemotron 3 also reports its input copies and state
// updates (cache compression included) as shares of a chunk.

#include "PeakMemory.h"
#include "VoiceSampleSource.h"
#include "DiarizationVoices.h"
#include "TestSupport.h"
#include "ombrisonic/diarization/lseend/LSEENDDiarizer.h"
#include "ombrisonic/diarization/nemotron3/Nemotron3Diarizer.h"
#include "ombrisonic/diarization/sortformer/OfflineSortformerDiarizer.h"
#include "ombrisonic/diarization/sortformer/SortformerDiarizer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>


namespace {

namespace ml = platform::ml;

// The sample count is passed twice, to bound the turns and to size the recording, and the two must
// agree. At 16 kHz, 51,200 samples are 3.2 s and 12,800 are 0.8 s.
std::vector<float> threeVoices(std::int64_t seconds) {
    const std::int64_t total = seconds * 16000;
    return dltest::voiceRecording(dltest::alternatingTurns({0, 1, 2}, 51200, 12800, total), total);
}

// Converts to floating-point seconds without truncating: 1,500,000,000 ns gives 1.5.
double secondsOf(std::chrono::nanoseconds time) { return std::chrono::duration<double>(time).count(); }

// Each iteration streams the whole recording through a new diarizer, while the loaded model is
// shared. The timer starts after initialize and stops after finalizeSession, so setup is left out
// and the work of closing the session is counted.
void BM_SortformerStreamingTenMinutes(benchmark::State& state) {
    const auto audio = threeVoices(600);
    ml::ModelConfiguration configuration;
    configuration.intraOpThreadCount = 1;
    const auto config = ombrisonic::SortformerConfig::defaultConfig();
    // Held as a shared pointer so that the benchmark can read the run statistics of the same model
    // object it hands to the diarizer's models.
    std::shared_ptr<const ml::Model> model =
        ml::Model::load(tvtest::fixturePath("diarization/streaming/v3/fp16/Sortformer_v2.1.onnx"), configuration);
    double wall = 0.0;
    model->resetRunStatistics();
    for (auto _ : state) {
        ombrisonic::SortformerDiarizer diarizer(config);
        diarizer.initialize(ombrisonic::SortformerModels(config, model, 0.0));
        const auto start = std::chrono::steady_clock::now();
        // Pieces of 7,680 samples are 0.48 s each, and the 9,600,000 samples make exactly 1,250 of
        // them. The min keeps subspan within the buffer should the length stop being a multiple of
        // the piece.
        for (std::size_t at = 0; at < audio.size(); at += 7680) {
            auto update = diarizer.process(std::span(audio).subspan(at, std::min<std::size_t>(7680, audio.size() - at)),
                                           std::nullopt);
            benchmark::DoNotOptimize(update);
        }
        diarizer.finalizeSession();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Covers all iterations since the reset, as wall does, so the ratios need no division; rtf
    // alone is per iteration.
    const double inModel = secondsOf(model->runStatistics().time);
    state.counters["rtf"] = wall / static_cast<double>(state.iterations()) / 600.0;
    state.counters["overhead"] = wall > 0 ? (wall - inModel) / wall : 0.0;
    state.counters["ours_over_model"] = inModel > 0 ? (wall - inModel) / inModel : 0.0;
    state.counters["peak_MB"] = benchsets::peakResidentMiB();
}
BENCHMARK(BM_SortformerStreamingTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(1);

// The hour is read a window at a time from a source that makes it on demand,
// so peak_MB is what the diarizer itself holds.
void BM_OfflineSortformerOneHour(benchmark::State& state) {
    // 57,600,000 samples, which would take about 220 MiB if held as floats.
    const std::int64_t total = 3600 * 16000;
    const benchsets::VoiceSampleSource audio(dltest::alternatingTurns({0, 1, 2}, 51200, 12800, total), total);
    ml::ModelConfiguration configuration;
    configuration.intraOpThreadCount = 1;
    const auto config = ombrisonic::OfflineSortformerConfig::offlineV2_1();
    std::shared_ptr<const ml::Model> model = ml::Model::load(
        tvtest::fixturePath("diarization/streaming/v3/fp16/SortformerOffline_v2.1.onnx"), configuration);
    // Built once outside the loop, unlike the streaming benchmark's diarizer, so raising the
    // iteration count would run processComplete again on the same object.
    ombrisonic::OfflineSortformerDiarizer diarizer(config);
    diarizer.initialize(ombrisonic::OfflineSortformerModels(config, model, 0.0));
    double wall = 0.0;
    model->resetRunStatistics();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto timeline = diarizer.processComplete(audio);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(timeline);
    }
    const double inModel = secondsOf(model->runStatistics().time);
    state.counters["rtf"] = wall / static_cast<double>(state.iterations()) / 3600.0;
    state.counters["overhead"] = wall > 0 ? (wall - inModel) / wall : 0.0;
    // The peak belongs to the whole process, and the ten-minute streaming benchmark is registered
    // before this one. Select this benchmark alone with --benchmark_filter to keep that run out of
    // the figure.
    state.counters["peak_MB"] = benchsets::peakResidentMiB();
}
BENCHMARK(BM_OfflineSortformerOneHour)->Unit(benchmark::kMillisecond)->Iterations(1);

// Two clocks are used here: rtf comes from the wall time around processComplete, while the shares
// come from the diarizer's own profile.
void BM_Nemotron3TenMinutes(benchmark::State& state) {
    const auto audio = threeVoices(600);
    auto config = ombrisonic::Nemotron3Config::low();
    const auto models = ombrisonic::Nemotron3Models::load(config, tvtest::fixturePath("diarization/streaming/nemotron3"),
                                                          ml::ComputeUnits::cpuOnly);
    ombrisonic::Nemotron3Diarizer diarizer(config, models);
    double wall = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto result = diarizer.processComplete(audio);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(result);
    }
    // Read once after the loop, so the shares and the chunk count are not summed over iterations
    // as wall is. Dividing by the profile's own total keeps both sides of each ratio in the same
    // record. For a total of 10 s with 9 s predicting, 0.3 s preparing input and 0.5 s updating
    // state, the counters read 0.1, 0.03 and 0.05; the two smaller shares need not add up to the
    // overhead.
    const auto& profile = diarizer.lastProfile();
    const double total = profile.totalSeconds;
    state.counters["rtf"] = wall / static_cast<double>(state.iterations()) / 600.0;
    state.counters["overhead"] = total > 0 ? (total - profile.predictSeconds) / total : 0.0;
    state.counters["input_copy_share"] = total > 0 ? profile.inputPrepSeconds / total : 0.0;
    state.counters["state_update_share"] = total > 0 ? profile.stateUpdateSeconds / total : 0.0;
    state.counters["chunks"] = static_cast<double>(profile.chunkCount);
    state.counters["peak_MB"] = benchsets::peakResidentMiB();
}
BENCHMARK(BM_Nemotron3TenMinutes)->Unit(benchmark::kMillisecond)->Iterations(1);

// LS-EEND streamed in 0.1 s pieces: every "_new" state output is written back into
// the array that fed it, one copy per array per chunk.
void BM_LSEENDTenMinutes(benchmark::State& state) {
    const auto model = std::make_shared<const ombrisonic::LSEENDModel>(
        tvtest::fixturePath("diarization/streaming/lseend/state_step.onnx"), ml::ComputeUnits::cpuOnly);
    const std::int64_t total = 600 * 8000;
    std::vector<float> audio(static_cast<std::size_t>(total));
    // A steady tone of about 382 Hz (0.3 * 8000 / 2π), not the three voices, so this run measures
    // cost and says nothing about telling speakers apart.
    for (std::int64_t i = 0; i < total; ++i) audio[static_cast<std::size_t>(i)] = 0.2F * std::sin(0.3F * static_cast<float>(i));
    double wall = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        // A new diarizer for each iteration keeps one pass's streaming state out of the next; the
        // model is loaded once and shared.
        ombrisonic::LSEENDDiarizer diarizer(model, std::nullopt);
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < audio.size(); at += 800) {
            // The count is not clamped: 4,800,000 samples divide into exactly 6,000 pieces of 800.
            // Keep the total a multiple of the piece size, or the last subspan would reach past
            // the end of the buffer.
            auto update = diarizer.process(std::span(audio).subspan(at, 800), std::nullopt);
            benchmark::DoNotOptimize(update);
        }
        diarizer.finalizeSession();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Read after finalizeSession, so frames it may add are included.
        frames = diarizer.numFramesProcessed();
    }
    state.counters["rtf"] = wall / static_cast<double>(state.iterations()) / 600.0;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["peak_MB"] = benchsets::peakResidentMiB();
}
BENCHMARK(BM_LSEENDTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Stays outside the unnamed namespace because it defines main, which must be at global scope to be
// the program's entry point.
BENCHMARK_MAIN();
