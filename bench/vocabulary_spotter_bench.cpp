// The keyword spotter over 60 s of audio on the CTC fixture set
// (tests/fixtures/vocabulary/ctc/base): the time spent outside the two models
// (input arrays, reading the head, log-softmax, the window join, the keyword
// search) over the time inside the runtime's run calls, and the keyword
// programme per term per 1,000 frames of the spotter's own log-probabilities.
// The fixture models do almost no work, so the ratio is an upper bound of the
// spotter's share next to real models.

#include <benchmark/benchmark.h>

#include "CtcFrameCode.h"
#include "TestSupport.h"
#include "ombrisonic/vocabulary/CtcDPAlgorithm.h"
#include "ombrisonic/vocabulary/CtcKeywordSpotter.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kSixtySeconds = 60 * 16000;

const ombrisonic::CtcKeywordSpotter& benchSpotter() {
    static const ombrisonic::CtcKeywordSpotter spotter(
        ombrisonic::CtcModels::loadDirect(tvtest::fixturePath("vocabulary/ctc/base")), ctctest::kBlankId);
    return spotter;
}

// 60 s with a token every 4th frame (ids 0 ... 31 in turn), blank elsewhere.
std::vector<float> benchAudio() {
    std::vector<float> samples(kSixtySeconds, 0.0f);
    const std::size_t frames = kSixtySeconds / ctctest::kSamplesPerFrame;
    for (std::size_t frame = 0; frame + 1 < frames; frame += 4)
        ctctest::codeFrame(samples, frame, static_cast<std::int64_t>((frame / 4) % 32));
    return samples;
}

// 40 terms of 1 to 4 fixture tokens.
ombrisonic::CustomVocabularyContext benchTerms() {
    std::vector<ombrisonic::CustomVocabularyTerm> terms;
    for (std::int64_t i = 0; i < 40; ++i) {
        std::vector<std::int64_t> ids;
        for (std::int64_t k = 0; k <= i % 4; ++k) ids.push_back((i * 7 + k * 3) % 32);
        terms.emplace_back("term" + std::to_string(i), std::nullopt, std::nullopt, std::nullopt, ids);
    }
    return ombrisonic::CustomVocabularyContext(std::move(terms));
}

void BM_SpotterOver60s(benchmark::State& state) {
    const auto& spotter = benchSpotter();
    const auto samples = benchAudio();
    const auto terms = benchTerms();
    const auto& mel = *spotter.models().melSpectrogram();
    const auto& encoder = *spotter.models().encoder();
    mel.resetRunStatistics();
    encoder.resetRunStatistics();
    std::chrono::nanoseconds wall{0};
    std::size_t detections = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = spotter.spotKeywordsWithLogProbs(samples, terms, -6.5f);
        wall += std::chrono::steady_clock::now() - start;
        detections = result.detections.size();
        benchmark::DoNotOptimize(result);
    }
    const auto inside = mel.runStatistics().time + encoder.runStatistics().time;
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["inside_ms"] = std::chrono::duration<double, std::milli>(inside).count() / iterations;
    state.counters["outside_ms"] = std::chrono::duration<double, std::milli>(wall - inside).count() / iterations;
    state.counters["outside_over_inside"] =
        static_cast<double>((wall - inside).count()) / static_cast<double>(inside.count());
    state.counters["detections"] = static_cast<double>(detections);
}
BENCHMARK(BM_SpotterOver60s)->Unit(benchmark::kMillisecond);

void BM_KeywordProgrammePerTermPer1000Frames(benchmark::State& state) {
    const auto logProbs = benchSpotter().computeLogProbsChunked(benchAudio()).logProbs;
    std::vector<std::int64_t> term;
    for (std::int64_t k = 0; k < state.range(0); ++k) term.push_back((k * 5) % 32);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ombrisonic::CtcDPAlgorithm::detectKeyword(logProbs, term, true, ctctest::kBlankId, -6.5f));
    // Seconds per 1,000 frames.
    state.counters["per_1000_frames"] =
        benchmark::Counter(static_cast<double>(logProbs.size()) / 1000.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["frames"] = static_cast<double>(logProbs.size());
}
BENCHMARK(BM_KeywordProgrammePerTermPer1000Frames)->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
