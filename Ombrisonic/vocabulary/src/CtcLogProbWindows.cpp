/*
 * Splits long audio into overlapping windows and puts their log probabilities back together.
 * ctcWindowRanges gives the sample ranges, trimCtcPaddingFrames cuts a window's rows down to its
 * real audio and works out the frame duration, and joinCtcWindows blends the overlap between
 * neighbours with averageLogProbRows. The windows must be joined in the order of their ranges.
 */
#include "ombrisonic/vocabulary/CtcLogProbWindows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ombrisonic {

// With 250 samples, window 100 and overlap 20 the stride is 80, giving 0 to 100, 80 to 180 and 160
// to 250. An overlap as large as the window would never advance, so it gives no ranges.
std::vector<std::pair<std::int64_t, std::int64_t>> ctcWindowRanges(std::int64_t sampleCount, std::int64_t window,
                                                                   std::int64_t overlap) {
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    const auto stride = window - overlap;
    if (sampleCount <= 0 || window <= 0 || stride <= 0) return ranges;
    for (std::int64_t start = 0;;) {
        const auto end = start + window;
        ranges.emplace_back(start, std::min(end, sampleCount));
        if (end >= sampleCount) break;
        start += stride;
        // Matters only for a negative overlap, where the stride is longer than the window and can
        // jump past the end.
        if (start >= sampleCount) break;
    }
    return ranges;
}

CtcLogProbResult trimCtcPaddingFrames(CtcLogProbs rows, std::int64_t validSamples, std::int64_t window,
                                      std::int64_t sampleRate) {
    const auto frames = static_cast<std::int64_t>(rows.size());
    std::int64_t valid = frames;
    if (frames > 0 && validSamples < window) {
        const double samplesPerFrame = static_cast<double>(window) / static_cast<double>(frames);
        const double needed = std::ceil(static_cast<double>(validSamples) / samplesPerFrame);
        // With 10 frames for a window of 1000 samples and 250 valid ones, a frame covers 100
        // samples, 2.5 rounds up to 3 valid frames, and 4 rows are kept. The duration below
        // divides by the 3, not the 4.
        valid = std::clamp<std::int64_t>(static_cast<std::int64_t>(needed), 1, frames);
        // One frame beyond the valid ones keeps the tail of the last word.
        rows.resize(static_cast<std::size_t>(std::min(valid + 1, frames)));
    }
    const double duration = valid >= 1 ? static_cast<double>(validSamples) / static_cast<double>(valid) /
                                              static_cast<double>(sampleRate)
                                        : 0.0;
    // Read before the return statement moves the rows away.
    const auto kept = static_cast<std::int64_t>(rows.size());
    return {std::move(rows), duration, kept, validSamples};
}

std::vector<float> averageLogProbRows(const std::vector<float>& a, const std::vector<float>& b) {
    constexpr float ln2 = 0.6931472f;
    const auto count = std::min(a.size(), b.size());
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Averages probabilities, not logs. Taking out the larger value first keeps exp from
        // underflowing on both sides: for 0.5 and 0.25 the result is log(0.375), about -0.981.
        // When both are minus infinity the subtraction would give NaN, hence the check.
        const float m = std::max(a[i], b[i]);
        out[i] = m == -std::numeric_limits<float>::infinity()
                     ? m
                     : std::log(std::exp(a[i] - m) + std::exp(b[i] - m)) + m - ln2;
    }
    return out;
}

CtcLogProbResult joinCtcWindows(const std::vector<CtcLogProbResult>& windows, std::int64_t overlapSamples,
                                std::int64_t sampleRate, std::int64_t sampleCount) {
    // Written as a negated comparison so that a NaN duration is rejected too.
    if (windows.empty() || !(windows.front().frameDuration > 0)) return {};
    const double frameDuration = windows.front().frameDuration;
    // Rounds down: 24000 samples at 16000 Hz with 0.4 s frames are 3.75 frames, so 3 are blended.
    const auto overlapFrames = static_cast<std::int64_t>(static_cast<double>(overlapSamples) /
                                                         static_cast<double>(sampleRate) / frameDuration);
    CtcLogProbs joined;
    bool first = true;
    for (const auto& window : windows) {
        if (window.logProbs.empty()) continue;
        if (first) {
            joined = window.logProbs;
            first = false;
            continue;
        }
        const auto rows = static_cast<std::int64_t>(window.logProbs.size());
        const auto shared = std::min(static_cast<std::int64_t>(joined.size()), overlapFrames);
        const auto averaged = std::min(rows, shared);
        if (shared >= 1) {
            // With 10 joined rows, 3 shared frames and a window of 8 rows, rows 7 to 9 are
            // averaged with the window's rows 0 to 2, and its other 5 are appended, making 15.
            const auto tail = joined.size() - static_cast<std::size_t>(averaged);
            for (std::int64_t i = 0; i < averaged; ++i) {
                auto& row = joined[tail + static_cast<std::size_t>(i)];
                auto mean = averageLogProbRows(row, window.logProbs[static_cast<std::size_t>(i)]);
                if (!mean.empty()) row = std::move(mean);
            }
        }
        if (shared < rows)
            joined.insert(joined.end(), window.logProbs.begin() + averaged, window.logProbs.end());
    }
    const auto total = static_cast<std::int64_t>(joined.size());
    return {std::move(joined), frameDuration, total, sampleCount};
}

}  // namespace ombrisonic
