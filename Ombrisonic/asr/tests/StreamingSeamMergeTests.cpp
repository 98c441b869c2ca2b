/*
 * Tests the two steps of joining a new window to the tokens already streamed. planSeam looks only
 * at the context and chooses the mode, the split index and the frame from which to emit; mergeSeam
 * then applies that plan to the window and reports how many previous tokens to drop. A Stream
 * describes the previous side, and the fixture turns it into a context. Both steps must see the
 * same stream, or the plan's split index would refer to other tokens.
 */
#include "StreamingSeamMerge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ombrisonic::detail {
namespace {

const std::string M = "\u2581";
using Ints = std::vector<int>;

// Ids 1 ... 30 are words "w<id>" that start with the marker; 40 is "t" (a continuation); 50 is ".".
AsrVocabulary vocabulary() {
    AsrVocabulary v;
    for (int id = 1; id <= 30; ++id) v[id] = M + "w" + std::to_string(id);
    v[40] = "t";
    v[50] = ".";
    return v;
}

// Without timestamps, a stream that has tokens is joined by ids alone; with them, it is joined by
// time. When present, they should pair one to one with the tokens.
struct Stream {
    Ints tokens;
    std::optional<Ints> timestamps;
    int offset = 0;
    std::int64_t stable = 0;
    std::int64_t lastWindowStart = 0;
    bool japanese = false;
};

class StreamingSeamMergeTest : public ::testing::Test {
protected:
    SeamContext context(const Stream& stream) {
        SeamContext c;
        c.previousTokens = stream.tokens;
        // The context points to the stream's timestamps and to the fixture's vocabulary and
        // punctuation set, so these must outlive it.
        c.previousTimestamps = &stream.timestamps;
        c.windowFrameOffset = stream.offset;
        c.stableTokenCount = stream.stable;
        c.lastWindowTokenStart = stream.lastWindowStart;
        c.japanese = stream.japanese;
        c.vocabulary = &vocab;
        c.punctuationTokenIds = &punctuation;
        c.boundarySearchFrames = 20;
        return c;
    }
    // GoogleTest builds a new fixture object for each test, so a change to these members cannot
    // reach another test.
    AsrVocabulary vocab = vocabulary();
    std::set<int> punctuation{50};
    AppLogger logger{"ASR"};
};

TEST_F(StreamingSeamMergeTest, SplitAndEmissionStart) {
    // Pieces ▁the ▁cat ▁sa t at frames 10, 14, 20, 22, window offset 12.
    const Stream stream{{1, 2, 3, 40}, Ints{10, 14, 20, 22}, 12};
    const SeamPlan plan = planSeam(context(stream));
    EXPECT_FALSE(plan.continuing);
    // Token 40 has no word marker, so the split moves back to index 2, where its word starts.
    // Emission begins 5 frames before that token in window time: 20 - 12 - 5 = 3.
    EXPECT_EQ(plan.splitIndex, 2);
    EXPECT_EQ(plan.emissionStart, 3);

    Stream stable = stream;
    // Three stable tokens may not be replaced, so the split lands on index 3 even though that is
    // inside a word. Its frame gives 22 - 12 - 5 = 5.
    stable.stable = 3;
    const SeamPlan stablePlan = planSeam(context(stable));
    EXPECT_EQ(stablePlan.splitIndex, 3);
    EXPECT_EQ(stablePlan.emissionStart, 5);

    stable.stable = 4;  // nothing left to split
    const SeamPlan noSplit = planSeam(context(stable));
    EXPECT_EQ(noSplit.splitIndex, std::nullopt);
    // Without a split, the last previous frame, 22, takes the place of the split token's frame.
    EXPECT_EQ(noSplit.emissionStart, 22 - 12 - 5);
}

TEST_F(StreamingSeamMergeTest, ModesWithoutSplit) {
    const Stream first{{}, std::nullopt};
    const SeamPlan firstPlan = planSeam(context(first));
    EXPECT_FALSE(firstPlan.continuing);
    EXPECT_FALSE(firstPlan.splitIndex.has_value());
    EXPECT_FALSE(firstPlan.emissionStart.has_value());

    const Stream continuing{{1, 2}, std::nullopt};
    EXPECT_TRUE(planSeam(context(continuing)).continuing);

    // Three tokens but two frames: no index can be trusted to pair them, so there is no split. The
    // last frame still gives an emission start, 40 - 20 - 5 = 15.
    const Stream mismatched{{1, 2, 3}, Ints{30, 40}, 20};
    const SeamPlan mismatchedPlan = planSeam(context(mismatched));
    EXPECT_FALSE(mismatchedPlan.splitIndex.has_value());
    EXPECT_EQ(mismatchedPlan.emissionStart, 15);
}

TEST_F(StreamingSeamMergeTest, JapaneseSplit) {
    // The token at frame 40 is at the cutoff itself and is chosen, so the comparison is inclusive.
    Stream stream{{1, 2, 3, 4}, Ints{10, 40, 50, 52}, 20};
    stream.japanese = true;
    EXPECT_EQ(planSeam(context(stream)).splitIndex, 1);  // cutoff max(40, 32) = 40
    stream.stable = 2;
    // Two stable tokens alone would allow index 2, at frame 50. The start of the last window's
    // tokens is a second lower bound and moves the split to 3.
    stream.lastWindowStart = 3;
    EXPECT_EQ(planSeam(context(stream)).splitIndex, 3);
}

TEST_F(StreamingSeamMergeTest, FirstWindowComesBackUnchanged) {
    const Stream first{{}, std::nullopt};
    SeamWindow window{{1, 2, 3}, {0, 4, 8}, {0.9F, 0.8F, 0.7F}, {}, {}};
    const auto merged = mergeSeam(context(first), planSeam(context(first)), window, logger);
    EXPECT_EQ(merged.tokens, (Ints{1, 2, 3}));
    EXPECT_EQ(merged.timestamps, (Ints{0, 4, 8}));
    EXPECT_EQ(merged.droppedPreviousCount, 0);
}

TEST_F(StreamingSeamMergeTest, PunctuationDuplicateIsDropped) {
    const Stream stream{{1, 2, 50}, std::nullopt};  // continuing: ids only
    // The single repeated 50 goes because it is in the punctuation set and ends the previous
    // tokens. Its confidence goes with it, keeping both lists the same length.
    SeamWindow window{{50, 7}, {0, 3}, {0.9F, 0.9F}, {}, {}};
    const auto merged = mergeSeam(context(stream), planSeam(context(stream)), window, logger);
    EXPECT_EQ(merged.tokens, (Ints{7}));
    EXPECT_EQ(merged.confidences, (std::vector<float>{0.9F}));
}

TEST_F(StreamingSeamMergeTest, CommonRunDropsEverythingUpToItsEnd) {
    // Thirteen distinct previous tokens repeated at the window start: the exact
    // overlap looks at 12 at most, the common run finds all 13.
    Ints previous;
    Ints previousFrames;
    for (int i = 0; i < 13; ++i) {
        previous.push_back(1 + i);
        previousFrames.push_back(100 + i);
    }
    Stream stream{previous, std::nullopt};
    SeamWindow window{previous, {}, std::vector<float>(13, 0.9F), {}, {}};
    // Token 20 is not in the previous stream, so it must survive. A confidence is added with it to
    // keep the lists parallel.
    window.tokens.push_back(20);
    window.confidences.push_back(0.9F);
    const auto merged = mergeSeam(context(stream), planSeam(context(stream)), window, logger);
    EXPECT_EQ(merged.tokens, (Ints{20}));

    // A run of four at current position 3 drops seven tokens, eight after a punctuation duplicate.
    const Stream shortStream{{20, 21, 1, 2, 3, 4}, std::nullopt};
    // The run starts at 3 and has length 4, so 3 + 4 = 7 tokens go, including 25, 26 and 27, which
    // repeat nothing.
    SeamWindow later{{25, 26, 27, 1, 2, 3, 4, 28}, {}, std::vector<float>(8, 0.9F), {}, {}};
    EXPECT_EQ(mergeSeam(context(shortStream), planSeam(context(shortStream)), later, logger).tokens, (Ints{28}));
    const Stream punctStream{{20, 21, 1, 2, 3, 4, 50}, std::nullopt};
    // Once the leading 50 is gone the run is again at position 3, so 1 + 7 = 8 of the nine tokens
    // are dropped.
    SeamWindow withPunct{{50, 25, 26, 27, 1, 2, 3, 4, 28}, {}, std::vector<float>(9, 0.9F), {}, {}};
    EXPECT_EQ(mergeSeam(context(punctStream), planSeam(context(punctStream)), withPunct, logger).tokens, (Ints{28}));
}

TEST_F(StreamingSeamMergeTest, JapaneseTimeSeamDropsRepeatsWithinThePreviousEnd) {
    Stream stream{{1, 2, 3}, Ints{10, 12, 14}, 0};
    stream.japanese = true;
    // Split at index 1 (cutoff max(2, 12) = 12); the window repeats up to frame 14 and ends at 16.
    SeamWindow window{{2, 3, 9}, {12, 14, 16}, {0.9F, 0.9F, 0.9F}, {}, {}};
    const auto plan = planSeam(context(stream));
    ASSERT_EQ(plan.splitIndex, 1);
    const auto merged = mergeSeam(context(stream), plan, window, logger);
    EXPECT_EQ(merged.tokens, (Ints{9}));
    // The window ends only 2 frames after the previous end, so the previous tail stays and the
    // repeats go from the window: 1, 2, 3, then 9.
    EXPECT_EQ(merged.droppedPreviousCount, 0);
}

TEST_F(StreamingSeamMergeTest, JapaneseWindowReachingFarReplacesThePreviousTail) {
    Stream stream{{1, 2, 3}, Ints{10, 12, 14}, 0};
    stream.japanese = true;
    // Same previous tokens and split as in the test above, but this window ends at 30, 16 frames
    // past the previous end. Tokens 2 and 3 are therefore replaced, which gives 1, 5, 6, 7.
    SeamWindow window{{5, 6, 7}, {12, 16, 30}, {0.9F, 0.9F, 0.9F}, {}, {}};
    const auto merged = mergeSeam(context(stream), planSeam(context(stream)), window, logger);
    EXPECT_EQ(merged.droppedPreviousCount, 2);
    EXPECT_EQ(merged.tokens, (Ints{5, 6, 7}));
}

}  // namespace
}  // namespace ombrisonic::detail
