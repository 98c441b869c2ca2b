#pragma once
// The sample arithmetic of span embedding: seconds to a sample range, a range
// cut into equal pieces of at most one window, a short piece repeated to fill
// a window, and the mean of accumulated embeddings. Pure functions.

#include <cstdint>
#include <span>
#include <vector>

namespace ombrisonic {

// Half-open [start, end) in samples.
struct SampleRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t length() const { return end - start; }
    bool operator==(const SampleRange&) const = default;
};

// [start, end) seconds at `rate` Hz within `sampleCount` samples. Throws
// invalidSpan (not finite, reversed, starting after the audio) and
// processingFailed when no sample is left.
SampleRange spanSampleRange(double rate, std::int64_t sampleCount, double start, double end);

// Equal pieces (lengths differ by at most one) of at most windowSamples
// samples covering the range; empty for an empty range or a window below 1.
std::vector<SampleRange> splitIntoWindows(SampleRange range, std::int64_t windowSamples);

// windowSamples samples: the piece repeated from its start, the last
// repetition cut; zeros for an empty piece.
std::vector<float> repeatToWindow(std::span<const float> piece, std::int64_t windowSamples);

// Each sum divided by its count (by 1 below 2); empty sums stay empty.
std::vector<std::vector<float>> averageEmbeddings(const std::vector<std::vector<float>>& sums,
                                                  const std::vector<std::int64_t>& counts);

}  // namespace ombrisonic
