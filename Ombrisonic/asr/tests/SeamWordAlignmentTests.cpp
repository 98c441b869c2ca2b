/*
 * Checks how many tokens each side of a seam between two decoded windows gives up, so that a word
 * cut off or repeated there appears once. The cases describe both sides as Side values, and seam()
 * turns these into the parallel lists that resolveWordSeam takes. The resulting pair holds the
 * count dropped from the previous side first and the count dropped from the window's start second.
 * One test bypasses seam() to add suppressed tokens, and the last covers the separate
 * character-based duplicate count.
 */
#include "ombrisonic/asr/SeamWordAlignment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrisonic {
namespace seam_word_alignment_tests {

// Marks the start of a word: a piece without it, such as ".", belongs to the word before it.
const std::string M = "\u2581";

// pieces[i] was heard at frames[i], so both lists need the same length unless a test wants them to
// disagree.
struct Side {
    std::vector<std::string> pieces;
    std::vector<std::int64_t> frames;
    // Token ids stand for the pieces: equal pieces share an id.
    std::vector<std::int64_t> ids() const {
        // Hash values differ between standard libraries, so expectations are drop counts and not
        // ids. The remainder keeps ids within 0 to 9999, which the cast can hold.
        std::vector<std::int64_t> out;
        for (const std::string& piece : pieces) out.push_back(static_cast<std::int64_t>(std::hash<std::string>{}(piece) % 10000));
        return out;
    }
};

// Runs a seam without suppressed tokens and with fixed limits 5 and 10, so cases differ only in
// their tokens, frames, split and stable count.
std::pair<std::int64_t, std::int64_t> seam(const Side& previous, std::int64_t split, const Side& current,
                                            std::int64_t stable = 0) {
    return resolveWordSeam(previous.ids(), previous.frames, split, current.ids(), current.frames, current.pieces,
                           previous.pieces, {}, {}, stable, 5, 10);
}

TEST(SeamWordAlignmentTest, WorkedExamples) {
    struct Case {
        const char* name;
        Side previous;
        // Index in the previous side where the replaceable tail begins: 2 in "the cat sa" leaves
        // "sa" open.
        std::int64_t split;
        Side current;
        std::pair<std::int64_t, std::int64_t> expected;
    };
    // In the second row the window's "cat" at frame 16 repeats the kept "cat" at 14, so one token
    // goes there, and "sa" goes in favour of "sat": {1, 1} joins to "the cat sat on". The split
    // rows show that an index must lie inside the previous list, above 0 and below its size, for
    // anything to be dropped.
    const std::vector<Case> cases{
        {"window completes the cut-off tail",
         {{M + "the", M + "cat", M + "sa"}, {10, 14, 20}}, 2, {{M + "sat", M + "on"}, {20, 27}}, {1, 0}},
        {"exact repeat of the previous word is consumed",
         {{M + "the", M + "cat", M + "sa"}, {10, 14, 20}}, 2, {{M + "cat", M + "sat", M + "on"}, {16, 20, 27}},
         {1, 1}},
        {"window repeats the tail word: its copy goes",
         {{M + "the", M + "cat", M + "sat"}, {10, 14, 20}}, 2, {{M + "sat", M + "on"}, {20, 27}}, {0, 1}},
        {"tail with its full stop replaced",
         {{M + "the", M + "cat", M + "sat", "."}, {10, 14, 20, 21}}, 2,
         {{M + "sat", M + "on", M + "the"}, {20, 23, 26}}, {2, 0}},
        {"split index 0", {{M + "the", M + "cat"}, {10, 14}}, 0, {{M + "cat"}, {14}}, {0, 0}},
        {"split index past the end", {{M + "the", M + "cat"}, {10, 14}}, 2, {{M + "cat"}, {14}}, {0, 0}},
        {"empty window", {{M + "the", M + "cat"}, {10, 14}}, 1, {{}, {}}, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(seam(c.previous, c.split, c.current), c.expected) << c.name;
}

TEST(SeamWordAlignmentTest, WindowNotReachingPastPreviousEndKeepsPreviousTokens) {
    // Largest current frame 25 = previous end 20 + 5: never drops previous tokens
    // unless its first word equals the tail.
    const Side previous{{M + "the", M + "cat", M + "sa"}, {10, 14, 20}};
    // "sat" differs from the tail "sa", so the exception for equal words does not apply. The first
    // row of the table has the same words but ends at frame 27, two frames later, and there "sa"
    // is dropped.
    const Side current{{M + "sat", M + "on"}, {20, 25}};
    EXPECT_EQ(seam(previous, 2, current).first, 0);
}

TEST(SeamWordAlignmentTest, MismatchedListsLeaveBothSidesWhole) {
    const Side previous{{M + "the", M + "cat", M + "sa"}, {10, 14}};  // one frame missing
    const Side current{{M + "sat"}, {20}};
    // The split index 2 has no frame on the previous side. Unequal lists give {0, 0}, so a caller
    // loses no text from either side.
    EXPECT_EQ(seam(previous, 2, current), (std::pair<std::int64_t, std::int64_t>{0, 0}));
}

TEST(SeamWordAlignmentTest, TailHeldBackByDecoderKeepsThePreviousTail) {
    // Without suppressed tokens this seam replaces the tail and its full stop (2, 0).
    // When the decoder itself held "sat" back at the split, the tail is confirmed:
    // the previous side stays and the window's repeated "sat" goes instead.
    const Side previous{{M + "the", M + "cat", M + "sat", "."}, {10, 14, 20, 21}};
    const Side current{{M + "sat", M + "on", M + "the"}, {20, 23, 26}};
    const std::vector<std::string> suppressed{M + "sat"};
    const std::vector<std::int64_t> suppressedFrames{20};
    // Fixes the result without suppression first; otherwise the second call could not show that
    // the suppressed token changes the outcome.
    ASSERT_EQ(seam(previous, 2, current), (std::pair<std::int64_t, std::int64_t>{2, 0}));
    // Stable count 0 and the limits 5 and 10 repeat what seam() passes, so the suppressed lists
    // are the only difference between the two calls.
    const auto result = resolveWordSeam(previous.ids(), previous.frames, 2, current.ids(), current.frames,
                                        current.pieces, previous.pieces, suppressed, suppressedFrames, 0, 5, 10);
    EXPECT_EQ(result, (std::pair<std::int64_t, std::int64_t>{0, 1}));
}

TEST(LeadingCharacterDuplicateCountTest, Examples) {
    const std::vector<std::int64_t> previousTokens{1, 2, 3};
    const std::vector<std::string> previousPieces{"\u4ECA", "\u65E5", "\u306F"};
    const std::vector<std::int64_t> previousFrames{10, 12, 14};
    const std::vector<std::int64_t> currentTokens{3, 4};
    const std::vector<std::string> currentPieces{"\u306F", "\u3044"};
    const std::vector<std::int64_t> currentFrames{14, 16};
    // The argument 3 is how many previous tokens are kept. Token 3 at frame 14 repeats the last of
    // them, and token 4 matches none, so the count stops at 1.
    EXPECT_EQ(leadingCharacterDuplicateCount(previousTokens, previousPieces, previousFrames, 3, currentTokens,
                                             currentPieces, currentFrames, 5),
              1);
    // With no kept tokens there is nothing to repeat, although the ids and frames still match.
    EXPECT_EQ(leadingCharacterDuplicateCount(previousTokens, previousPieces, previousFrames, 0, currentTokens,
                                             currentPieces, currentFrames, 5),
              0);
    // Same first character at the same time with a different token id.
    const std::vector<std::int64_t> otherIds{9, 4};
    // Id 9 is unknown to the previous side, so the piece at frame 12 decides. It equals the middle
    // kept piece, which shows that a match need not be with the last one.
    EXPECT_EQ(leadingCharacterDuplicateCount(previousTokens, previousPieces, previousFrames, 3, otherIds,
                                             std::vector<std::string>{"\u65E5", "\u3044"},
                                             std::vector<std::int64_t>{12, 16}, 5),
              1);
    // A current token far later than the kept tokens repeats nothing.
    EXPECT_EQ(leadingCharacterDuplicateCount(previousTokens, previousPieces, previousFrames, 3, currentTokens,
                                             currentPieces, std::vector<std::int64_t>{40, 42}, 5),
              0);
}

}  // namespace seam_word_alignment_tests
}  // namespace ombrisonic
