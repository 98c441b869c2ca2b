// Costs of the vocabulary biasing pieces that run per window: the CTC prefix
// beam search per frame (beam 8, 16 token candidates, 1,025 classes), the
// keyword programme per term per 1,000 frames, and spotting a 40-term
// vocabulary over 60 s of frames (750 frames of 80 ms).

#include <benchmark/benchmark.h>

#include "ombrisonic/vocabulary/CtcBeamSearch.h"
#include "ombrisonic/vocabulary/CtcDPAlgorithm.h"
#include "ombrisonic/vocabulary/KeywordDetection.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds synthetic CTC frames and fixed term lists, then times three decoding calls on them with
// Google Benchmark. benchFrames feeds all three cases, and its fixed starting state gives them the
// same numbers on every run, so results can be compared. Inputs are made before each timed loop,
// and results go through DoNotOptimize so that the compiler can't drop the calls.
constexpr std::int64_t kClasses = 1025;
constexpr std::int64_t kBlank = 1024;

// Log-softmax rows with a deterministic peak per frame, blank most of the time.
ombrisonic::CtcLogProbs benchFrames(std::size_t count) {
    ombrisonic::CtcLogProbs frames;
    std::uint32_t state = 7;
    for (std::size_t t = 0; t < count; ++t) {
        std::vector<float> row(kClasses);
        for (auto& value : row) {
            state = state * 1664525u + 1013904223u;
            // The top eight bits give 0 to 255, so filler values lie between -8 and about -11.98,
            // far below the peak.
            value = -8.0f - static_cast<float>(state >> 24) / 64.0f;
        }
        state = state * 1664525u + 1013904223u;
        // Written after the filler so that it stands out: frames 0, 3, 6 and so on peak at an id
        // from 0 to 999, the rest at blank.
        row[t % 3 == 0 ? (state >> 8) % 1000 : kBlank] = -0.05f;
        frames.push_back(std::move(row));
    }
    return frames;
}

void BM_BeamSearchPerFrame(benchmark::State& state) {
    const auto frames = benchFrames(static_cast<std::size_t>(state.range(0)));
    ombrisonic::CtcVocabulary vocabulary;
    // Stops before the blank id, which has no text. Id 4 opens a word as "w4" behind the marker,
    // while 5 to 7 become "p5" to "p7".
    for (std::int64_t id = 0; id < kClasses - 1; ++id)
        vocabulary[id] = (id % 4 == 0 ? "\u2581w" : "p") + std::to_string(id);
    ombrisonic::ARPALanguageModel model;
    // Keys are the word-opening pieces without their marker, 256 in all.
    for (std::int64_t id = 0; id < kClasses - 1; id += 4) model.unigrams["w" + std::to_string(id)] = {-3, -0.5f};
    const bool withModel = state.range(1) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ombrisonic::ctcBeamSearch(
            frames, vocabulary, withModel ? std::optional(model) : std::nullopt, 8, 0.5f, 1.0f, kBlank, 16));
    }
    // Seconds per frame, shown as e.g. "12u".
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(frames.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_BeamSearchPerFrame)->Args({250, 0})->Args({250, 1})->Unit(benchmark::kMillisecond);

void BM_KeywordProgrammePer1000Frames(benchmark::State& state) {
    const auto frames = benchFrames(1000);
    std::vector<std::int64_t> term;
    // Three tokens give ids 0, 37 and 74. All stay below 1000, the range the peaks are drawn from.
    for (std::int64_t i = 0; i < state.range(0); ++i) term.push_back((i * 37) % 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(ombrisonic::CtcDPAlgorithm::detectKeyword(frames, term, true, kBlank, -15));
}
BENCHMARK(BM_KeywordProgrammePer1000Frames)->Arg(3)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_SpotFortyTermsOver60s(benchmark::State& state) {
    const auto frames = benchFrames(750);
    std::vector<ombrisonic::CustomVocabularyTerm> terms;
    for (std::int64_t i = 0; i < 40; ++i) {
        std::vector<std::int64_t> ids;
        // Lengths cycle through 3 to 6 ids; term 5 gets 265, 276, 287 and 298.
        for (std::int64_t k = 0; k < 3 + i % 4; ++k) ids.push_back((i * 53 + k * 11) % 1000);
        terms.emplace_back("term" + std::to_string(i), std::nullopt, std::nullopt, std::nullopt, ids);
    }
    const ombrisonic::CustomVocabularyContext vocabulary(terms);
    for (auto _ : state)
        benchmark::DoNotOptimize(ombrisonic::spotKeywordsFromLogProbs(frames, 0.08, vocabulary, -6.5f, kBlank));
}
BENCHMARK(BM_SpotFortyTermsOver60s)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
