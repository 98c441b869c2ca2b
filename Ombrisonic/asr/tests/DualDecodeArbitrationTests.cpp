// Choosing between the three start lists of the dual-decode path from the
// decodes of their probe windows.

#include "ombrisonic/asr/ChunkProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrisonic {
namespace {

using Tokens = std::vector<WindowToken>;
using Choice = ChunkProcessor::DualDecodeChoice;

// `count` tokens with ids from `firstId`, five frames apart from frame 100.
Tokens run(int count, int firstId = 1, float confidence = 0.8f, std::int64_t shift = 0) {
    // With the defaults, run(20) gives ids 1 to 20 at frames 100 to 195, so two runs with the same
    // first id agree token by token.
    Tokens tokens;
    for (int i = 0; i < count; ++i) tokens.push_back({firstId + i, 100 + 5 * i + shift, confidence, 1});
    return tokens;
}

// The lists are appended, not merged by time: a second run starts at frame 100 again.
Tokens joined(Tokens a, const Tokens& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives each plan a single probe window and keeps the choice alone; the second half of the
// returned pair is the log line.
Choice choose(const Tokens& a, const Tokens& b, const Tokens& c) {
    const ChunkProcessor processor;
    ChunkProcessor::DualDecodeProbe probe;
    probe.a = {a};
    probe.b = {b};
    probe.c = {c};
    return processor.arbitrateDualDecode(probe, {}).first;
}

TEST(DualDecodeArbitrationTest, UniformStartsWinOnlyWithMoreAgreeingTokens) {
    const Tokens a = run(20);
    struct Case {
        int agreeing;
        int extra;
        float confidence;
        Choice expected;
    };
    // The last two cases have 23 tokens with all 20 agreeing, so the confidence alone decides:
    // 0.83 is 0.03 from plan A's 0.8, 0.84 is 0.04 away.
    const Case cases[]{
        {15, 8, 0.8f, Choice::c},   // 23 / 20 = 1.15, 15 / 20 = 0.75
        {15, 7, 0.8f, Choice::a},   // 22 / 20 = 1.1
        {14, 9, 0.8f, Choice::a},   // agreement 0.7
        {20, 3, 0.83f, Choice::c},  // confidence within 0.03
        {20, 3, 0.84f, Choice::a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.agreeing * 100 + c.extra);
        // The first part repeats plan A's ids and frames. Ids from 500 raise the count but can
        // match nothing in plan A, which ends at id 20.
        const Tokens uniform = joined(run(c.agreeing, 1, c.confidence), run(c.extra, 500, c.confidence));
        // Plan B is a copy of plan A here, so it has no gain of its own to win by.
        EXPECT_EQ(choose(a, a, uniform), c.expected);
    }
}

TEST(DualDecodeArbitrationTest, WarmupStartsWinWithFewerButSurerTokens) {
    const Tokens a = run(20);
    struct Case {
        int count;
        float confidence;
        Choice expected;
    };
    // Against 20 tokens, 12 and 18 are shares of 0.6 and 0.9, which win; 11 (0.55) is too few and
    // 19 (0.95) too many. The last case has a fitting count, but its confidence gain of 0.0005 is
    // too small.
    const Case cases[]{
        {12, 0.802f, Choice::b}, {18, 0.802f, Choice::b}, {19, 0.802f, Choice::a},
        {11, 0.802f, Choice::a}, {12, 0.8005f, Choice::a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(choose(a, run(c.count, 1, c.confidence), a), c.expected);
    }
    // When both could win, the uniform starts do.
    EXPECT_EQ(choose(a, run(12, 1, 0.802f), joined(a, run(3, 500))), Choice::c);
}

TEST(DualDecodeArbitrationTest, NoPlanATokensKeepPlanA) {
    // With no tokens in plan A there is nothing to form a ratio against, so even surer or longer
    // lists lose.
    EXPECT_EQ(choose({}, run(5, 1, 0.99f), run(9)), Choice::a);
}

TEST(DualDecodeArbitrationTest, LogLineNamesCountsConfidencesAndRatios) {
    const ChunkProcessor processor;
    EXPECT_EQ(processor.arbitrateDualDecode({}, {}).second,
              "[dual-decode probe] A=(n=0, conf=-inf) B=(n=0, conf=-inf) C=(n=0, conf=-inf) B/A=1.0 C/A=1.0 "
              "C-agree=1.0 -> A");
    // Agreement tolerance: 12 frames with the 2 s overlap, not 13.
    ChunkProcessor::DualDecodeProbe probe;
    // Id 7 moves by 12 frames and still agrees, id 8 by 13 and does not: 1 of 2 gives the 0.5 in
    // the line.
    probe.a = {{{7, 100, 0.5f, 1}, {8, 200, 0.5f, 1}}};
    probe.b = probe.a;
    probe.c = {{{7, 112, 0.25f, 1}, {8, 213, 0.25f, 1}}};
    EXPECT_EQ(processor.arbitrateDualDecode(probe, {}).second,
              "[dual-decode probe] A=(n=2, conf=0.5) B=(n=2, conf=0.5) C=(n=2, conf=0.25) B/A=1.0 C/A=1.0 "
              "C-agree=0.5 -> A");
}

TEST(DualDecodeArbitrationTest, DualPathWindowsBackFillAtTheEnd) {
    ChunkProcessor processor;
    processor.totalSamples = 320000;
    // 207,360 + 239,360 would pass the end at 320,000, so the start moves back to 320,000 -
    // 239,360 = 80,640.
    EXPECT_EQ(processor.dualPathRange(207360, 0, 239360, 320000), (std::pair<std::int64_t, std::int64_t>{80640, 320000}));
    EXPECT_EQ(processor.dualPathRange(0, 0, 239360, 320000), (std::pair<std::int64_t, std::int64_t>{0, 239360}));
    // A trimmed end lets the window reach further back: 114 whole frames of
    // prefix leave a nominal length of 93,440 samples, which ends before T.
    EXPECT_EQ(processor.dualPathRange(207360, 0, 239360, 300000), (std::pair<std::int64_t, std::int64_t>{61440, 300800}));
}

TEST(DualDecodeArbitrationTest, ProgressIsTheShareOfPlanAWindows) {
    std::vector<double> values;
    const ChunkProcessor::ProgressCallback progress = [&](double v) { values.push_back(v); };
    ChunkProcessor::reportProgress(0, 10, progress);
    ChunkProcessor::reportProgress(3, 10, progress);
    // Index 5 of 5 would be 6 / 5; the share is capped at 1.0.
    ChunkProcessor::reportProgress(5, 5, progress);
    // An empty callback is skipped, hence three values from four calls.
    ChunkProcessor::reportProgress(1, 1, {});
    EXPECT_EQ(values, (std::vector<double>{0.1, 0.4, 1.0}));
}

}  // namespace
}  // namespace ombrisonic
