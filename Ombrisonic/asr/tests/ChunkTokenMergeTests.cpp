/*
 * Checks how the token lists of neighbouring decode windows are joined into one, using hand-made
 * tokens and no model. A merge looks for equal ids close in time on both sides, keeps the left
 * list up to the match and goes on with the right one after it; where nothing matches, both lists
 * are cut at the middle of the overlap. Word-start ids, a case-fold map, punctuation ids and the
 * frame ranges of both windows are optional inputs that refine this. A table pins single joins,
 * random sequences compare joining in place with merging copies, and the remaining tests cover
 * case folding and the helpers.
 */
#include "ombrisonic/asr/ChunkProcessor.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string_view>
#include <vector>

namespace ombrisonic {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WindowToken, outside the anonymous one. Confidence and duration are not printed, so tokens that
// differ only there look alike in a failure message.
void PrintTo(const WindowToken& t, std::ostream* os) {
    *os << "(" << t.tokenId << "@" << t.timestamp << ")";
}

namespace {

using Tokens = std::vector<WindowToken>;
using Ids = ChunkProcessor::TokenIdSet;

// Confidence and duration are the same for each token made here, so the expected lists turn on id
// and frame alone.
WindowToken tok(int id, std::int64_t frame) {
    return {id, frame, 0.9f, 1};
}

// In a row, {} for an optional field means that the input is not given, which is not the same as
// an empty set.
struct MergeCase {
    std::string_view name;
    Tokens left;
    Tokens right;
    std::optional<Ids> boundary;
    std::optional<Ids> punctuation;
    std::optional<ChunkProcessor::SeamFrames> seam;
    Tokens expected;
};

// In the subsequence row ids 1 and 3 match with different tokens between them: the left's 2 fills
// the gap and the right goes on with 6 at 107. In the row with a match inside a word, 2 is the
// last word start among the matched tokens, so the right list takes over at 2 and the word is not
// pieced together from both sides.
TEST(ChunkTokenMerge, SeamTable) {
    const ChunkProcessor processor;  // overlap 2 s: half overlap 1 s, 12.5 frames
    // The first pair is the left window's frame range, the second the right's. Right copies at 103
    // and 104 lie 13 and 14 frames into a window that starts at 90, and their timing is kept.
    const ChunkProcessor::SeamFrames lateRight{{0, 119}, {90, 300}};
    // With a start at 100 the same copies are only 3 and 4 frames in, so the left timing of 100
    // and 101 stays.
    const ChunkProcessor::SeamFrames earlyRight{{0, 119}, {100, 300}};
    // Id 5 at frames 100 and 112 matches because 12 is within 12.5. At 113 it does not, and the
    // cut falls halfway between the right's first frame 113 and the left's end at 119, at frame
    // 116. The left token at 118 and the right ones at 113 and 114 are on the wrong sides of it,
    // so only 5 at 100 remains.
    const MergeCase cases[] = {
        {"empty left", {}, {tok(1, 5)}, {}, {}, {}, {tok(1, 5)}},
        {"empty right", {tok(1, 5)}, {}, {}, {}, {}, {tok(1, 5)}},
        {"no overlap keeps a repeated word", {tok(1, 10), tok(5, 11)}, {tok(5, 12)}, {}, Ids{99}, {},
         {tok(1, 10), tok(5, 11), tok(5, 12)}},
        {"no overlap emits shared punctuation once", {tok(1, 10), tok(99, 11)}, {tok(99, 12), tok(2, 13)}, {}, Ids{99},
         {}, {tok(1, 10), tok(99, 11), tok(2, 13)}},
        {"trailing full stop reaching into a pause is dropped", {tok(1, 10), tok(99, 30)}, {tok(2, 25)}, {}, Ids{99},
         {}, {tok(1, 10), tok(2, 25)}},
        {"equal ids 12 frames apart match", {tok(5, 100), tok(9, 118)}, {tok(5, 112), tok(8, 113)}, {}, {}, {},
         {tok(5, 100), tok(8, 113)}},
        {"13 frames apart they do not: midpoint cut", {tok(5, 100), tok(9, 118)}, {tok(5, 113), tok(8, 114)}, {}, {},
         {}, {tok(5, 100)}},
        {"four left overlap tokens need a run of two: subsequence",
         {tok(1, 100), tok(2, 101), tok(3, 102), tok(4, 103), tok(9, 110)},
         {tok(1, 104), tok(5, 105), tok(3, 106), tok(6, 107)}, {}, {}, {},
         {tok(1, 100), tok(2, 101), tok(3, 102), tok(6, 107)}},
        {"three left overlap tokens take a run of one", {tok(1, 100), tok(2, 101), tok(9, 110)},
         {tok(1, 104), tok(5, 105), tok(3, 106), tok(6, 107)}, {}, {}, {},
         {tok(1, 100), tok(5, 105), tok(3, 106), tok(6, 107)}},
        {"without seam frames the left copy's timing stays", {tok(5, 100), tok(6, 101), tok(9, 118)},
         {tok(5, 103), tok(6, 104), tok(8, 110)}, {}, {}, {}, {tok(5, 100), tok(6, 101), tok(8, 110)}},
        {"a right copy decoded late in its window keeps its timing", {tok(5, 100), tok(6, 101), tok(9, 118)},
         {tok(5, 103), tok(6, 104), tok(8, 110)}, {}, {}, lateRight, {tok(5, 103), tok(6, 104), tok(8, 110)}},
        {"a right copy from its window's first frames yields", {tok(5, 100), tok(6, 101), tok(9, 118)},
         {tok(5, 103), tok(6, 104), tok(8, 110)}, {}, {}, earlyRight, {tok(5, 100), tok(6, 101), tok(8, 110)}},
        {"a left gap is shifted with its match and kept in order",
         {tok(5, 100), tok(7, 101), tok(6, 102), tok(9, 118)}, {tok(5, 103), tok(6, 105), tok(8, 110)}, {}, {},
         lateRight, {tok(5, 103), tok(7, 104), tok(6, 105), tok(8, 110)}},
        {"a match inside a word takes the whole last word from the right",
         {tok(1, 100), tok(2, 101), tok(10, 102), tok(12, 103), tok(3, 120)},
         {tok(1, 103), tok(2, 104), tok(10, 105), tok(13, 106), tok(3, 107)}, Ids{1, 2, 3}, {}, {},
         {tok(1, 100), tok(2, 104), tok(10, 105), tok(13, 106), tok(3, 107)}},
        {"midpoint cut moves to word starts", {tok(1, 100), tok(10, 108), tok(12, 116), tok(2, 117)},
         {tok(11, 110), tok(3, 117)}, Ids{1, 2, 3}, {}, {}, {tok(1, 100), tok(10, 108), tok(12, 116), tok(3, 117)}},
        {"midpoint cut without word starts", {tok(1, 100), tok(10, 108), tok(12, 116), tok(2, 117)},
         {tok(11, 110), tok(3, 117)}, {}, {}, {}, {tok(1, 100), tok(10, 108), tok(3, 117)}},
        // The joins below read tokens well before the overlap's tail.
        {"a token out of time order at the start still joins the overlap",
         {tok(1, 40), tok(5, 10), tok(6, 11), tok(7, 12), tok(2, 41), tok(3, 42)},
         {tok(1, 40), tok(2, 41), tok(3, 42), tok(8, 43)}, {}, {}, {},
         {tok(1, 40), tok(5, 10), tok(6, 11), tok(7, 12), tok(2, 41), tok(3, 42), tok(8, 43)}},
        {"the word cut reaches back before the matched tokens",
         {tok(1, 0), tok(4, 30), tok(5, 31), tok(6, 32)}, {tok(1, 28), tok(5, 31), tok(6, 32), tok(7, 33)}, Ids{1}, {},
         {}, {tok(1, 28), tok(5, 31), tok(6, 32), tok(7, 33)}},
    };
    // EXPECT_EQ carries on after a failure, so one broken row does not hide the rows after it.
    for (const MergeCase& c : cases) {
        EXPECT_EQ(processor.mergeChunkTokens(c.left, c.right, c.boundary, std::nullopt, c.punctuation, c.seam),
                  c.expected)
            << c.name;
    }
}

// A recording joined window by window in place gives what merging copies
// gives, and the stream's running maxima stay those of its tokens.
TEST(ChunkTokenMerge, StreamJoinsLikeRepeatedMerges) {
    const ChunkProcessor processor;
    // The seed is fixed and the raw output is reduced with a remainder, not a library
    // distribution, so each platform gets the same sequences.
    std::mt19937 random(7);
    const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::optional<Ids> boundary = Ids{1, 2, 3, 9};
    const std::optional<Ids> punctuation = Ids{9};
    // Ids 4 and 1 both fold to 1, so they can match each other.
    const std::optional<ChunkProcessor::CaseFoldMap> fold = ChunkProcessor::CaseFoldMap{{4, 1}, {1, 1}};
    for (int sequence = 0; sequence < 300; ++sequence) {
        // Strides run from 20 to 139 frames and overlaps from 0 to 39, so an overlap can exceed
        // the stride and a window can reach into the one after next.
        const int stride = 20 + below(120);
        const int overlap = below(40);
        Tokens copied;
        std::optional<ChunkProcessor::TokenStream> stream;
        for (int w = 0; w < 8; ++w) {
            Tokens window;
            for (int t = w * stride + below(4); t < (w + 1) * stride + overlap; t += 1 + below(4)) {
                // With only ten ids, chance matches are frequent, and durations of zero occur too.
                window.push_back({below(10), t, 0.5f, below(3)});
            }
            // Now and then a token far out of time order, as seam repairs can leave.
            if (window.size() > 3 && below(3) == 0) window[static_cast<std::size_t>(below(3))].timestamp += below(200) - 100;
            // The first window starts both sides off, as there is nothing to join it to yet.
            if (!stream) {
                stream.emplace(window);
                copied = window;
                continue;
            }
            // The left range is that of the previous window alone, although the left list already
            // holds the whole recording so far.
            const std::optional<ChunkProcessor::SeamFrames> seam =
                ChunkProcessor::SeamFrames{{(w - 1) * stride, w * stride + overlap}, {w * stride, (w + 1) * stride + overlap}};
            copied = processor.mergeChunkTokens(copied, window, boundary, fold, punctuation, seam);
            processor.mergeInto(*stream, window, boundary, fold, punctuation, seam);
            // Stops at the first difference, since each later join builds on this result.
            ASSERT_EQ(stream->tokens, copied) << "sequence " << sequence << ", window " << w;
            // A stream built afresh from the merged tokens supplies the expected maxima, so an
            // update missed by the join in place shows up here.
            ASSERT_EQ(stream->maxima, ChunkProcessor::TokenStream(copied).maxima) << "sequence " << sequence;
        }
    }
}

TEST(ChunkTokenMerge, CaseVariantsMatchThroughTheFoldMap) {
    const ChunkProcessor processor;
    // Id 9 folds to 5, so the left 5 at 100 and the right 9 at 105 count as the same token. The
    // left copy is the one kept.
    const ChunkProcessor::CaseFoldMap fold{{5, 5}, {9, 5}};
    const Tokens left{tok(5, 100), tok(9, 118)};
    const Tokens right{tok(9, 105), tok(8, 106)};
    EXPECT_EQ(processor.mergeChunkTokens(left, right, std::nullopt, fold, std::nullopt, std::nullopt),
              (Tokens{tok(5, 100), tok(8, 106)}));
    // No match: the midpoint cut at 8.96 s keeps no right token.
    EXPECT_EQ(processor.mergeChunkTokens(left, right, std::nullopt, std::nullopt, std::nullopt, std::nullopt),
              (Tokens{tok(5, 100)}));
}

TEST(ChunkTokenMerge, MonotonicTimestampsAndBoundaryHelpers) {
    const Tokens tokens{tok(1, 5), tok(2, 3), tok(3, 7), tok(4, 6)};
    std::vector<std::int64_t> frames;
    // Each frame is raised to the largest one before it: 3 becomes 5 and 6 becomes 7, while no
    // token is moved or dropped.
    for (const auto& t : ChunkProcessor::enforceMonotonicTimestamps(tokens)) frames.push_back(t.timestamp);
    EXPECT_EQ(frames, (std::vector<std::int64_t>{5, 5, 7, 7}));

    const Ids boundary{1, 3};
    EXPECT_EQ(ChunkProcessor::lastBoundaryIndex(tokens, 1, boundary), 0u);
    EXPECT_EQ(ChunkProcessor::lastBoundaryIndex(tokens, 3, boundary), 2u);
    EXPECT_EQ(ChunkProcessor::lastBoundaryIndex(tokens, 3, Ids{9}), std::nullopt);
    Tokens truncated = tokens;
    // The last boundary token is id 3 at index 2, and it is removed together with what follows it.
    EXPECT_TRUE(ChunkProcessor::truncateAtLastBoundary(truncated, boundary));
    EXPECT_EQ(truncated, (Tokens{tok(1, 5), tok(2, 3)}));
    // Without a boundary token the call returns false and leaves the list as it was.
    EXPECT_FALSE(ChunkProcessor::truncateAtLastBoundary(truncated, Ids{9}));
    EXPECT_EQ(truncated.size(), 2u);
}

}  // namespace
}  // namespace ombrisonic
