/*
 * Pins down the pure helper functions around Canary decoding, with no model involved. Together
 * they cover the path from audio to text: speech times become sample ranges, ranges are grouped
 * into windows, the best-scoring token is picked, token lists of neighbouring windows are merged,
 * and ids are turned into text. The cases concentrate on limits, such as ties, NaN, empty input, a
 * shared run one token too short and a group of exactly 15 s.
 */
#include "ombrisonic/asr/canary/CanaryTokens.h"

#include "ombrisonic/asr/streaming/Tokenizer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace canary_tokens_tests {

namespace CanaryTokens = ombrisonic::CanaryTokens;
using Ids = std::vector<std::int32_t>;
using Range = CanaryTokens::SampleRange;
using Ranges = std::vector<Range>;
using Segments = std::vector<std::pair<double, double>>;

TEST(CanaryTokens, ArgmaxTakesTheFirstMaximumAndNeverNaN) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> values;
        std::size_t expected;
    };
    // The leading NaN matters: comparisons with NaN are false, so a scan that began with it as the
    // best value would stay at index 0 instead of reaching 3. Index 0 is also the answer for empty
    // or all-NaN input.
    const Case cases[] = {
        {{0.1f, 0.7f, 0.7f, 0.2f}, 1},
        {{nan, -1.0f, nan, 2.0f, nan}, 3},
        {{-inf, -inf, -inf}, 0},
        {{nan, nan}, 0},
        {{-5.0f, inf, 3.0f}, 1},
        {{}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CanaryTokens::argmaxIndex(c.values), c.expected);
}

TEST(CanaryTokens, MergeDropsTheSharedRunOfAtLeastFour) {
    const Ids previous{1, 2, 10, 11, 12, 13, 14};
    EXPECT_EQ(CanaryTokens::mergeOverlappingTokens(previous, {11, 12, 13, 14, 15, 16}),
              (Ids{1, 2, 10, 11, 12, 13, 14, 15, 16}));
    // A run of three is not trusted: all of next is kept.
    EXPECT_EQ(CanaryTokens::mergeOverlappingTokens({1, 2, 10, 11, 12, 13}, {11, 12, 13, 15, 16}),
              (Ids{1, 2, 10, 11, 12, 13, 11, 12, 13, 15, 16}));
    // Tokens of previous after the matched run stay.
    EXPECT_EQ(CanaryTokens::mergeOverlappingTokens({5, 6, 7, 8, 9}, {6, 7, 8, 9, 20}), (Ids{5, 6, 7, 8, 9, 20}));
    // The shared run 6, 7, 8 is one token too short, so both lists are joined whole: 5 + 6 = 11
    // tokens.
    EXPECT_EQ(CanaryTokens::mergeOverlappingTokens({5, 6, 7, 8, 99}, {0, 6, 7, 8, 9, 20}),
              (Ids{5, 6, 7, 8, 99, 0, 6, 7, 8, 9, 20}));
    EXPECT_EQ(CanaryTokens::mergeOverlappingTokens({}, {1, 2}), (Ids{1, 2}));
    EXPECT_EQ(CanaryTokens::mergeOverlappingTokens({1, 2}, {}), (Ids{1, 2}));
}

TEST(CanaryTokens, MergeLooksOnlyThirtyTwoTokensBack) {
    Ids previous{100, 101, 102, 103};
    // These 32 tokens push the run 100-103 just out of reach. The lists are therefore joined
    // without a merge, giving 36 + 5 = 41 tokens.
    for (int i = 0; i < 32; ++i) previous.push_back(i);
    Ids merged = CanaryTokens::mergeOverlappingTokens(previous, {100, 101, 102, 103, 7});
    EXPECT_EQ(merged.size(), previous.size() + 5);
}

TEST(CanaryTokens, SegmentsBecomeSortedClampedSampleRanges) {
    // A time such as 1e300 s has to be rejected before conversion, since turning an out-of-range
    // double into an integer is undefined behaviour. An infinite end drops its segment instead of
    // being cut to the end of the audio, while a negative start is raised to 0.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(CanaryTokens::speechSampleRanges(Segments{{0.0, 1.0}, {2.0, 3.0}}, 80000),
              (Ranges{{0, 16000}, {32000, 48000}}));
    // After the end, empty, reversed, non-finite and huge times are dropped;
    // out-of-order segments are sorted; ends are clamped to the audio.
    EXPECT_EQ(CanaryTokens::speechSampleRanges(
                  Segments{{6.0, 7.0}, {2.0, 2.0}, {3.0, 1.0}, {nan, 1.0}, {0.5, inf}, {1e300, 2e300}, {3.0, 9.0},
                           {-1.0, 0.5}},
                  80000),
              (Ranges{{0, 8000}, {48000, 80000}}));
    EXPECT_TRUE(CanaryTokens::speechSampleRanges(Segments{}, 80000).empty());
}

TEST(CanaryTokens, GroupsSpanAtMostFifteenSecondsFromTheirStart) {
    // The group covers the silence between its ranges as well.
    EXPECT_EQ(CanaryTokens::groupSpeechRanges(Ranges{{0, 16000}, {32000, 48000}}), (Ranges{{0, 48000}}));
    // Each range is short enough alone, but 320000 - 0 exceeds 240000, so the second opens a new
    // group.
    EXPECT_EQ(CanaryTokens::groupSpeechRanges(Ranges{{0, 160000}, {192000, 320000}}),
              (Ranges{{0, 160000}, {192000, 320000}}));
    // Exactly 240000 from the start still fits; a long single range stands alone.
    EXPECT_EQ(CanaryTokens::groupSpeechRanges(Ranges{{0, 1000}, {200000, 240000}, {240000, 600000}, {600000, 600100}}),
              (Ranges{{0, 240000}, {240000, 600000}, {600000, 600100}}));
    // If the empty range were kept, the group would start at 5 instead of 10.
    EXPECT_EQ(CanaryTokens::groupSpeechRanges(Ranges{{5, 5}, {10, 20}}), (Ranges{{10, 20}}));
    EXPECT_TRUE(CanaryTokens::groupSpeechRanges(Ranges{}).empty());
    // A range inside the open group never pulls its end back.
    EXPECT_EQ(CanaryTokens::groupSpeechRanges(Ranges{{0, 50000}, {10000, 20000}}), (Ranges{{0, 50000}}));
}

TEST(CanaryTokens, DetokenizeJoinsPiecesAndDropsSpecialTokens) {
    tvtest::ScratchDir dir;
    const auto path = dir / "vocab.json";
    std::ofstream(path, std::ios::binary) << R"({"0": "<|en|>", "1": "\u2581Hello", "2": ",", "3": "\u2581world",
        "4": "\u2581<|pnc|>", "5": "\u2581again", "6": "<|bad"})";
    const ombrisonic::Tokenizer tokenizer(path);
    EXPECT_EQ(CanaryTokens::detokenize(Ids{1, 2, 3}, tokenizer), "Hello, world");
    EXPECT_EQ(CanaryTokens::detokenize(Ids{0, 1, 2, 3}, tokenizer), "Hello, world");
    // Only the marker is cut out of piece 4; its word-start space stays, hence the two spaces.
    EXPECT_EQ(CanaryTokens::detokenize(Ids{1, 4, 5}, tokenizer), "Hello  again");
    EXPECT_EQ(CanaryTokens::detokenize(Ids{1, 99, 3}, tokenizer), "Hello world");
    // Without a closing "|>" the piece counts as ordinary text and is kept.
    EXPECT_EQ(CanaryTokens::detokenize(Ids{6, 1}, tokenizer), "<|bad Hello");
    EXPECT_EQ(CanaryTokens::detokenize(Ids{}, tokenizer), "");
}

}  // namespace canary_tokens_tests
