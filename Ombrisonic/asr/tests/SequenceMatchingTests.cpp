/*
 * Pins down the matching helpers used to find repeated tokens: an overlap of the left end with the
 * right start, a common run inside both sequences, and a common subsequence with gaps. A
 * SequenceMatch reads as left start, right start and length. The tables for the first two use
 * tokens without times, so ids alone decide there, while separate tests cover the time tolerance.
 */
#include "ombrisonic/asr/SequenceMatching.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ombrisonic {
namespace {

// Time -1 means unknown and matches any time, so the tolerance 10 in the table tests has no
// effect.
std::vector<TimedToken> ids(std::initializer_list<std::int64_t> values) {
    std::vector<TimedToken> tokens;
    for (auto id : values) tokens.push_back({id, -1});
    return tokens;
}

struct OverlapCase {
    const char* name;
    std::vector<TimedToken> left;
    std::vector<TimedToken> right;
    // Longest overlap tried. With limit 2, {1, 2, 3} against itself compares {2, 3} with {1, 2}
    // and finds nothing, though all three tokens match.
    std::int64_t maxOverlap;
    std::optional<SequenceMatch> expected;
};

TEST(FindLongestTokenOverlap, Table) {
    // Starts count from the beginning of the full sequence: in "limit keeps a shorter one" the
    // match {2, 3} is reported at left index 1. In "longest wins" lengths 2 and 4 both fit, and 4
    // is returned.
    const OverlapCase cases[] = {
        {"suffix meets prefix", ids({5, 6, 7, 8}), ids({7, 8, 9}), 12, SequenceMatch{2, 0, 2}},
        {"one shared token is never an overlap", ids({5, 6, 7}), ids({7, 9}), 12, std::nullopt},
        {"maxOverlap 1", ids({5, 6, 7, 8}), ids({7, 8, 9}), 1, std::nullopt},
        {"left too short", ids({8}), ids({8, 9}), 12, std::nullopt},
        {"right too short", ids({7, 8}), ids({8}), 12, std::nullopt},
        {"whole sequences", ids({1, 2, 3}), ids({1, 2, 3}), 12, SequenceMatch{0, 0, 3}},
        {"limit hides the whole match", ids({1, 2, 3}), ids({1, 2, 3}), 2, std::nullopt},
        {"limit keeps a shorter one", ids({1, 2, 3}), ids({2, 3, 4}), 2, SequenceMatch{1, 0, 2}},
        {"longest wins", ids({4, 1, 4, 1}), ids({4, 1, 4, 1, 9}), 12, SequenceMatch{0, 0, 4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findLongestTokenOverlap(c.left, c.right, c.maxOverlap, 10), c.expected) << c.name;
    }
}

// A difference of 10 passes tolerance 10 and fails 9, in either order. An unknown time passes even
// tolerance 0, but it never makes up for different ids.
TEST(TimedTokensMatch, ToleranceIsInclusiveAndUnknownTimesMatch) {
    EXPECT_TRUE(timedTokensMatch({7, 100}, {7, 110}, 10));
    EXPECT_FALSE(timedTokensMatch({7, 100}, {7, 110}, 9));
    EXPECT_TRUE(timedTokensMatch({7, 110}, {7, 100}, 10));
    EXPECT_TRUE(timedTokensMatch({7, -1}, {7, 5000}, 0));
    EXPECT_TRUE(timedTokensMatch({7, 5000}, {7, -1}, 0));
    EXPECT_FALSE(timedTokensMatch({7, 100}, {8, 100}, 10));
    EXPECT_FALSE(timedTokensMatch({7, -1}, {8, -1}, 10));
}

TEST(FindLongestTokenOverlap, TimestampsOutsideToleranceBreakTheOverlap) {
    const std::vector<TimedToken> left{{5, 10}, {6, 20}, {7, 30}};
    // These times lie 5 frames after the left ones, within the tolerance of 10; those in far lie
    // 20 after, so the same ids no longer match.
    const std::vector<TimedToken> near{{6, 25}, {7, 35}, {9, 45}};
    const std::vector<TimedToken> far{{6, 40}, {7, 50}, {9, 60}};
    EXPECT_EQ(findLongestTokenOverlap(left, near, 12, 10), (SequenceMatch{1, 0, 2}));
    EXPECT_EQ(findLongestTokenOverlap(left, far, 12, 10), std::nullopt);
}

struct RunCase {
    const char* name;
    std::vector<TimedToken> left;
    std::vector<TimedToken> right;
    // Only this many tokens at the end of left are searched: with 3, {1, ..., 6} shrinks to {4, 5,
    // 6} and the run {1, 2} is out of reach.
    std::int64_t maxLength;
    // Exclusive bound on where a run may start in right, not on where it ends. Limit 2 allows
    // starts 0 and 1, and a run from 1 may still cover indexes 1 to 3.
    std::int64_t rightStartLimit;
    std::optional<SequenceMatch> expected;
};

TEST(FindLongestCommonTokenRun, Table) {
    const RunCase cases[] = {
        {"run inside both", ids({1, 2, 3, 4}), ids({9, 3, 4, 7}), 4, 20, SequenceMatch{2, 1, 2}},
        {"limit 0 finds nothing", ids({1, 2, 3, 4}), ids({3, 4, 7}), 4, 0, std::nullopt},
        {"limit 1 needs the first right token", ids({1, 2, 3, 4}), ids({9, 3, 4}), 4, 1, std::nullopt},
        {"limit 1 at the first right token", ids({1, 2, 3, 4}), ids({3, 4, 9}), 4, 1, SequenceMatch{2, 0, 2}},
        {"only the last maxLength left tokens", ids({1, 2, 3, 4, 5, 6}), ids({1, 2, 9}), 3, 20, std::nullopt},
        {"earliest left start wins a tie", ids({1, 2, 1, 2}), ids({1, 2}), 4, 20, SequenceMatch{0, 0, 2}},
        {"run may extend past the limit", ids({1, 2, 3, 4}), ids({9, 2, 3, 4}), 4, 2, SequenceMatch{1, 1, 3}},
        {"maxLength below two is refused", ids({1, 2}), ids({1, 2}), 1, 20, std::nullopt},
        {"negative limit is refused", ids({1, 2}), ids({1, 2}), 2, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findLongestCommonTokenRun(c.left, c.right, c.maxLength, c.rightStartLimit, 10), c.expected)
            << c.name;
    }
}

// The spans borrow the strings' characters, which stay alive for the whole call. Each matched
// character comes back as its own entry of length 1.
std::vector<SequenceMatch> lcs(const std::string& left, const std::string& right) {
    return findLongestCommonSubsequence<char, char>(std::span<const char>(left.data(), left.size()),
                                                    std::span<const char>(right.data(), right.size()),
                                                    [](const char& a, const char& b) { return a == b; });
}

TEST(FindLongestCommonSubsequence, Table) {
    struct Case {
        std::string left;
        std::string right;
        std::vector<SequenceMatch> expected;
    };
    // Several rows have more than one longest answer and fix which is chosen. "ab" against "ba"
    // could pair either letter and must pair "b"; "x" against "xx" must take the later copy.
    // Neighbouring matches, as in the last row, are not joined into one longer entry.
    const Case cases[] = {
        {"abc", "axc", {{0, 0, 1}, {2, 2, 1}}},
        {"ab", "ba", {{1, 0, 1}}},
        {"x", "xx", {{0, 1, 1}}},
        {"abc", "xyz", {}},
        {"", "abc", {}},
        {"abcbd", "bcbd", {{1, 0, 1}, {2, 1, 1}, {3, 2, 1}, {4, 3, 1}}},
    };
    for (const auto& c : cases) EXPECT_EQ(lcs(c.left, c.right), c.expected) << c.left << " / " << c.right;
}

// The element types differ, so calling the predicate with swapped arguments would not compile.
// Naming both template types lets the vectors convert to spans.
TEST(FindLongestCommonSubsequence, PredicateGetsLeftThenRight) {
    const std::vector<int> left{1, 2, 3};
    const std::vector<std::string> right{"2", "3"};
    const auto pairs = findLongestCommonSubsequence<int, std::string>(
        left, right, [](const int& l, const std::string& r) { return std::to_string(l) == r; });
    EXPECT_EQ(pairs, (std::vector<SequenceMatch>{{1, 0, 1}, {2, 1, 1}}));
}

}  // namespace
}  // namespace ombrisonic
