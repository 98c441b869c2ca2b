// Diarization: the online diarizer over 10 minutes of the three tone voices
// (fixture models, one intra-op thread), the timeline over a 3 h stream, and the
// error rate of a 3 h, 10-speaker pair. "overhead" is the share of wall time
// spent outside the models' run calls.

#include "PeakMemory.h"
#include "DiarizationVoices.h"
#include "TestSupport.h"
#include "ombrisonic/diarization/DiarizationDER.h"
#include "ombrisonic/diarization/DiarizerManager.h"
#include "ombrisonic/diarization/DiarizerTimeline.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>


namespace {

// The models are loaded once and shared, while each iteration builds its own manager, so no
// manager state carries over from one pass to the next.
void BM_OnlineDiarizerTenMinutes(benchmark::State& state) {
    platform::ml::ModelConfiguration configuration;
    configuration.intraOpThreadCount = 1;
    auto models = ombrisonic::DiarizerModels::load(tvtest::fixturePath("diarization/pyannote_segmentation.onnx"),
                                                   tvtest::fixturePath("diarization/wespeaker_v2.onnx"),
                                                   configuration);
    std::vector<dltest::VoiceTurn> turns;
    const std::int64_t chunk = 160000;
    // Turn bounds count in units of 270 samples: {220, 400} covers samples 59,400 to 108,000 of
    // its 10 s chunk, about 3.0 s. The last bound, 580 * 270 = 156,600, stays under 160,000, so a
    // turn never runs into the next chunk.
    const std::int64_t bounds[3][2] = {{0, 200}, {220, 400}, {420, 580}};
    int voice = 0;
    for (std::int64_t c = 0; c < 60; ++c) {
        for (const auto& b : bounds) {
            turns.push_back({voice, c * chunk + b[0] * 270, c * chunk + b[1] * 270});
            voice = (voice + 1) % 3;
        }
    }
    const auto audio = dltest::voiceRecording(turns, 60 * chunk);
    double wall = 0.0;
    std::size_t segments = 0;
    // wall and the run statistics both add up over all iterations, so they start from zero
    // together and can be compared without dividing by the iteration count.
    models.segmentationModel->resetRunStatistics();
    models.embeddingModel->resetRunStatistics();
    for (auto _ : state) {
        ombrisonic::DiarizerManager manager;
        manager.initialize(models);
        // Started after initialize, so wall leaves out the manager's setup, which the benchmark's
        // own time still includes.
        const auto start = std::chrono::steady_clock::now();
        const auto result = manager.performCompleteDiarization(audio);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        segments = result.segments.size();
        benchmark::DoNotOptimize(result);
    }
    const double inModels = std::chrono::duration<double>(models.segmentationModel->runStatistics().time +
                                                          models.embeddingModel->runStatistics().time)
                                .count();
    const double runs = static_cast<double>(state.iterations());
    state.counters["rtf"] = wall / runs / 600.0;
    // With 10 s of wall time and 8 s in the models, overhead is 2 / 10 = 0.2 and ours_over_models
    // is 2 / 8 = 0.25.
    state.counters["overhead"] = wall > 0 ? (wall - inModels) / wall : 0.0;
    state.counters["ours_over_models"] = inModels > 0 ? (wall - inModels) / inModels : 0.0;
    state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_OnlineDiarizerTenMinutes)->Unit(benchmark::kMillisecond);

// 3 h of 0.08 s frames (135,000) for 4 speakers, in chunks of 12 finalized and
// 6 tentative frames; range(0) is maxStoredFrames (-1: absent).
void BM_TimelineThreeHours(benchmark::State& state) {
    const std::int64_t speakers = 4;
    const std::int64_t frames = 135000;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(0.0F, 0.2F);
    std::vector<float> stream(static_cast<std::size_t>(frames * speakers));
    for (std::int64_t f = 0; f < frames; ++f) {
        // Frame 170 gives 170 / 40 = 4 and 4 % 4 = 0, so speaker 0 has the floor again after the
        // other three.
        const auto talker = (f / 40) % speakers;  // 3.2 s turns
        for (std::int64_t s = 0; s < speakers; ++s) {
            stream[static_cast<std::size_t>(f * speakers + s)] = (s == talker ? 0.8F : 0.0F) + noise(random);
        }
    }
    // The second arm is spelled as an optional because nullopt and a plain integer have no common
    // type for the conditional.
    const std::optional<std::int64_t> maxStored =
        state.range(0) < 0 ? std::nullopt : std::optional<std::int64_t>(state.range(0));
    const ombrisonic::DiarizerTimelineConfig config(speakers, 0.08F, 0.5F, 0.4F, 1, 1, 3, 2,
                                                    ombrisonic::DiarizerActivityType::sigmoids, maxStored, true);
    const std::size_t step = 12 * speakers;
    const std::size_t look = 6 * speakers;
    std::size_t chunks = 0;
    std::size_t storedBytes = 0;
    std::int64_t stored = 0;
    for (auto _ : state) {
        ombrisonic::DiarizerTimeline timeline(config);
        chunks = 0;
        // The 540,000 floats make 11,250 steps of 48. Admitting whole steps only also keeps the
        // unsigned subtraction for the tail from wrapping. The last chunk ends exactly at the
        // stream's end, so its tentative span is empty.
        for (std::size_t at = 0; at + step <= stream.size(); at += step) {
            const auto tail = std::min(look, stream.size() - at - step);
            auto update = timeline.addPredictions(std::span(stream).subspan(at, step),
                                                  std::span(stream).subspan(at + step, tail));
            benchmark::DoNotOptimize(update);
            ++chunks;
        }
        storedBytes = timeline.finalizedPredictions().size() * sizeof(float);
        stored = 0;
        for (const auto& [slot, speaker] : timeline.speakers()) stored += speaker->segmentCount();
    }
    // The elapsed time covers every iteration, so the chunk count is multiplied by the iterations.
    // The inverted rate is in seconds: 11,250 chunks in 0.045 s give 4e-6, which the console
    // prints with a micro suffix.
    state.counters["us_per_chunk"] = benchmark::Counter(
        static_cast<double>(chunks) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["stored_prediction_MB"] = static_cast<double>(storedBytes) / 1048576.0;
    state.counters["segments"] = static_cast<double>(stored);
    // An estimate from the segment count, with a flat 40 bytes added to each struct, not a
    // measurement of the heap.
    state.counters["segment_MB"] =
        static_cast<double>(stored) * (sizeof(ombrisonic::DiarizerSegment) + 40) / 1048576.0;
}
BENCHMARK(BM_TimelineThreeHours)->Arg(-1)->Arg(1000)->Unit(benchmark::kMillisecond);

// 3 h, 10 speakers on both sides, turns of 2 to 12 s; the hypothesis moves
// each boundary by up to 0.3 s and relabels the speakers.
void BM_DiarizationErrorRateThreeHours(benchmark::State& state) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> length(2.0, 12.0);
    std::uniform_real_distribution<double> shift(-0.3, 0.3);
    std::uniform_int_distribution<int> speaker(0, 9);
    std::vector<ombrisonic::DERSpeakerSegment> reference;
    std::vector<ombrisonic::DERSpeakerSegment> hypothesis;
    for (double at = 0.0; at < 3 * 3600.0;) {
        const double end = at + length(random);
        const int who = speaker(random);
        reference.push_back({"ref" + std::to_string(who), at, end});
        // Since 7 and 10 share no factor, the relabelling is one to one (3 becomes 1, 4 becomes
        // 8). Each inner boundary is shifted twice, once as an end and once as the next start, so
        // neighbours may overlap or leave a gap of up to 0.6 s. The shortest turn, 2 s, keeps at
        // least 1.4 s, so no segment is inverted; the clamp matters for the first start, at 0.
        hypothesis.push_back({"hyp" + std::to_string((who * 7) % 10), std::max(0.0, at + shift(random)),
                              end + shift(random)});
        at = end;
    }
    double der = 0.0;
    for (auto _ : state) {
        const auto result = ombrisonic::DiarizationDER::compute(reference, hypothesis, 0.01, 0.25);
        der = result.der;
        benchmark::DoNotOptimize(result);
    }
    state.counters["der"] = der;
    // This is a high-water mark for the process, so benchmarks run earlier in it can set the
    // value.
    state.counters["peak_rss_MB"] = benchsets::peakResidentMiB();
}
BENCHMARK(BM_DiarizationErrorRateThreeHours)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
