/*
 * Finds token runs shared by two timed sequences, either as a suffix of the left meeting a prefix
 * of the right or as a run near that boundary. Both searches compare ids and timestamps through
 * timedTokensMatch, and need at least two tokens.
 */
#include "ombrisonic/asr/SequenceMatching.h"

#include <algorithm>

namespace ombrisonic {

namespace {

// Does no bounds check; callers must choose starts and length that fit both spans.
bool runMatches(std::span<const TimedToken> left, std::size_t leftStart, std::span<const TimedToken> right,
                std::size_t rightStart, std::size_t length, std::int64_t tolerance) {
    for (std::size_t k = 0; k < length; ++k) {
        if (!timedTokensMatch(left[leftStart + k], right[rightStart + k], tolerance)) return false;
    }
    return true;
}

}  // namespace

bool timedTokensMatch(const TimedToken& left, const TimedToken& right, std::int64_t tolerance) {
    if (left.id != right.id) return false;
    // A negative timestamp on either side switches off the time check, so equal ids are enough.
    if (left.timestamp < 0 || right.timestamp < 0) return true;
    // Both are non-negative here, so the difference cannot overflow.
    const auto [low, high] = std::minmax(left.timestamp, right.timestamp);
    return high - low <= tolerance;
}

std::optional<SequenceMatch> findLongestTokenOverlap(std::span<const TimedToken> left,
                                                     std::span<const TimedToken> right,
                                                     std::int64_t maxOverlap, std::int64_t tolerance) {
    const auto n = static_cast<std::int64_t>(left.size());
    const auto m = static_cast<std::int64_t>(right.size());
    const std::int64_t longest = std::min({n, maxOverlap, m});
    if (std::min(n, maxOverlap) < 2 || m < 2) return std::nullopt;
    // Longest first, so the first hit is the answer. With 20 left and 5 right tokens and
    // maxOverlap 12, it compares left 15 to 19 with the whole right side, then tries lengths 4 to
    // 2.
    for (std::int64_t length = longest; length >= 2; --length) {
        if (runMatches(left, static_cast<std::size_t>(n - length), right, 0, static_cast<std::size_t>(length),
                       tolerance)) {
            return SequenceMatch{n - length, 0, length};
        }
    }
    return std::nullopt;
}

std::optional<SequenceMatch> findLongestCommonTokenRun(std::span<const TimedToken> left,
                                                       std::span<const TimedToken> right,
                                                       std::int64_t maxLength, std::int64_t rightStartLimit,
                                                       std::int64_t tolerance) {
    const auto n = static_cast<std::int64_t>(left.size());
    const auto m = static_cast<std::int64_t>(right.size());
    if (n < 2 || m < 2 || maxLength < 2 || rightStartLimit < 0) return std::nullopt;
    // maxLength also limits how far back the run may start: 20 left tokens and maxLength 15 give a
    // first start of 5.
    const std::int64_t leftFrom = std::max<std::int64_t>(0, n - maxLength);
    for (std::int64_t length = std::min(maxLength, m); length >= 2; --length) {
        if (length > n) continue;
        // The limit is exclusive, and the run must fit: with 6 right tokens and length 4, starts 0
        // to 2 are possible.
        const std::int64_t rightEnd = std::min(rightStartLimit, m - length + 1);
        for (std::int64_t leftStart = leftFrom; leftStart <= n - length; ++leftStart) {
            for (std::int64_t rightStart = 0; rightStart < rightEnd; ++rightStart) {
                if (runMatches(left, static_cast<std::size_t>(leftStart), right, static_cast<std::size_t>(rightStart),
                               static_cast<std::size_t>(length), tolerance)) {
                    // Among runs of equal length, the earliest left start wins, then the earliest
                    // right start.
                    return SequenceMatch{leftStart, rightStart, length};
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace ombrisonic
