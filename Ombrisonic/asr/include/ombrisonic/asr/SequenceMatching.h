#pragma once
// Where two token sequences decoded from overlapping audio agree, so that they
// can be joined without repeating or losing words. Pure functions, thread-safe.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic {

// A token id with its encoder frame (1,280 samples at 16 kHz); a negative
// timestamp means the token has none.
struct TimedToken {
    std::int64_t id = 0;
    std::int64_t timestamp = -1;
    bool operator==(const TimedToken&) const = default;
};

// Equal ids, and either timestamp unknown or the two within `tolerance` frames (inclusive).
bool timedTokensMatch(const TimedToken& left, const TimedToken& right, std::int64_t tolerance);

struct SequenceMatch {
    std::int64_t leftStartIndex = 0;
    std::int64_t rightStartIndex = 0;
    std::int64_t length = 0;
    bool operator==(const SequenceMatch&) const = default;
};

// Longest suffix of `left` (at most `maxOverlap` tokens, at least two) equal to a
// prefix of `right`; the match always has rightStartIndex 0.
std::optional<SequenceMatch> findLongestTokenOverlap(std::span<const TimedToken> left,
                                                     std::span<const TimedToken> right,
                                                     std::int64_t maxOverlap, std::int64_t tolerance);

// Longest run (at least two tokens) lying within the last `maxLength` left tokens
// and starting in `right` before `rightStartLimit`. Ties go to the smallest left
// start, then the smallest right start. None for maxLength < 2 or a negative limit.
std::optional<SequenceMatch> findLongestCommonTokenRun(std::span<const TimedToken> left,
                                                       std::span<const TimedToken> right,
                                                       std::int64_t maxLength, std::int64_t rightStartLimit,
                                                       std::int64_t tolerance);

// One aligned pair (length 1) per element of a longest common subsequence under
// `matches(leftElement, rightElement)`, both indices increasing. The walk starts
// from the ends, so repeated elements pair with their latest occurrences.
// Time and memory are proportional to left.size() x right.size(); empty input gives no pairs.
template <typename Left, typename Right>
std::vector<SequenceMatch> findLongestCommonSubsequence(
    std::span<const Left> left, std::span<const Right> right,
    const std::function<bool(const Left&, const Right&)>& matches) {
    const std::size_t n = left.size();
    const std::size_t m = right.size();
    std::vector<SequenceMatch> pairs;
    if (n == 0 || m == 0) return pairs;

    const std::size_t width = m + 1;
    std::vector<std::int32_t> table((n + 1) * width, 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::int32_t& { return table[i * width + j]; };
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            at(i, j) = matches(left[i - 1], right[j - 1]) ? at(i - 1, j - 1) + 1
                                                          : std::max(at(i - 1, j), at(i, j - 1));
        }
    }

    std::size_t i = n;
    std::size_t j = m;
    while (i > 0 && j > 0) {
        if (matches(left[i - 1], right[j - 1])) {
            pairs.push_back({static_cast<std::int64_t>(i - 1), static_cast<std::int64_t>(j - 1), 1});
            --i;
            --j;
        } else if (at(i, j - 1) >= at(i - 1, j)) {
            --j;  // ties step back in the right sequence first
        } else {
            --i;
        }
    }
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

}  // namespace ombrisonic
