#pragma once
// Pure steps of the Canary engine around the models: greedy choice, seam merge
// of overlapping windows, speech grouping and detokenizing. Stateless and
// safe from any thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace ombrisonic {

class Tokenizer;

namespace CanaryTokens {

// Flat index of the first maximum; NaN never wins, all -inf gives 0.
std::size_t argmaxIndex(std::span<const float> values);

// Appends next to previous, dropping next's copy of the longest run (at least
// minimumOverlap tokens) shared by previous's last and next's first lookback tokens.
std::vector<std::int32_t> mergeOverlappingTokens(const std::vector<std::int32_t>& previous,
                                                 const std::vector<std::int32_t>& next, std::size_t lookback = 32,
                                                 std::size_t minimumOverlap = 4);

// Half-open sample range [first, second).
using SampleRange = std::pair<std::int64_t, std::int64_t>;

// Speech segments (seconds) to sample ranges within [0, sampleCount): times
// that are not finite or beyond the audio are clamped or dropped, empty ranges
// dropped, the rest sorted by start.
std::vector<SampleRange> speechSampleRanges(std::span<const std::pair<double, double>> segments,
                                            std::int64_t sampleCount);

// Packs neighbouring ranges into groups spanning at most maxSamples from the
// group's start; a longer single range is a group of its own. A group's end
// never moves back.
std::vector<SampleRange> groupSpeechRanges(std::span<const SampleRange> ranges, std::int64_t maxSamples = 240000);

// Pieces joined, U+2581 as a blank, "<|...|>" special tokens removed, trimmed.
std::string detokenize(std::span<const std::int32_t> tokens, const Tokenizer& tokenizer);

}  // namespace CanaryTokens

}  // namespace ombrisonic
