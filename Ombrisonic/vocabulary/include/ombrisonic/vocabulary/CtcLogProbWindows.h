#pragma once
// The model-free half of CTC inference over long audio: which windows are
// run, how a window's padding frames are cut off, and how the windows' frame
// sequences are joined (overlapping frames averaged as probabilities).

#include "ombrisonic/vocabulary/CtcDecoding.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace ombrisonic {

struct CtcLogProbResult {
    CtcLogProbs logProbs;
    double frameDuration = 0;
    std::int64_t totalFrames = 0;
    std::int64_t audioSamplesUsed = 0;
};

// Half-open sample ranges of windows of `window` samples, `overlap` apart from the next.
std::vector<std::pair<std::int64_t, std::int64_t>> ctcWindowRanges(std::int64_t sampleCount, std::int64_t window,
                                                                   std::int64_t overlap);

// A zero-padded window's rows cut to its valid frames plus one, with the frame
// duration of the real samples.
CtcLogProbResult trimCtcPaddingFrames(CtcLogProbs rows, std::int64_t validSamples, std::int64_t window,
                                      std::int64_t sampleRate);

// Log of the mean of the two rows' probabilities, over their common length.
std::vector<float> averageLogProbRows(const std::vector<float>& a, const std::vector<float>& b);

// The windows' results in order; empty when the first has no frame duration.
CtcLogProbResult joinCtcWindows(const std::vector<CtcLogProbResult>& windows, std::int64_t overlapSamples,
                                std::int64_t sampleRate, std::int64_t sampleCount);

}  // namespace ombrisonic
