/*
 * Checks the helpers that choose how many buffered token timings to commit, join their text and
 * shift their times onto the buffered audio. A leading space in a token marks the start of a word,
 * and the cut depends on it.
 */
#include "UnifiedVocabularySegment.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace unified_vocabulary_segment_tests {

// A negative end stands for start + 0.08, so a timing with a negative end cannot be built here.
TokenTiming segmentTiming(const std::string& text, double start, double end = -1.0) {
    return {text, 0, start, end < 0 ? start + 0.08 : end, 0.5f};
}

std::vector<TokenTiming> segmentTimings(const std::vector<std::string>& texts) {
    std::vector<TokenTiming> timings;
    for (std::size_t i = 0; i < texts.size(); ++i) timings.push_back(segmentTiming(texts[i], 0.08 * static_cast<double>(i)));
    return timings;
}

TEST(UnifiedVocabularySegment, CutTable) {
    // The cut is the number of timings to commit. Unforced, it is the index of the last token with
    // a leading space, 2 in the first row; index 0 or no such token gives none.
    const struct {
        std::vector<std::string> texts;
        bool force;
        std::optional<std::size_t> cut;
    } cases[] = {
        // The last word may be unfinished: cut before its start.
        {{" cu", "be", " net", "tis"}, false, 2},
        {{" cube", " net", "tis", " daily"}, false, 3},
        // The only word start is the first timing: nothing to commit yet.
        {{" kub", "er", "netes"}, false, std::nullopt},
        {{"er", "netes"}, false, std::nullopt},
        {{}, false, std::nullopt},
        // Forced: everything, even one unfinished word.
        {{"netes"}, true, 1},
        {{" cu", "be", " net", "tis"}, true, 4},
        {{}, true, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unifiedVocabularyCut(segmentTimings(c.texts), c.force), c.cut)
            << (c.texts.empty() ? "" : c.texts.front()) << " force " << c.force;
    }
}

TEST(UnifiedVocabularySegment, JoinedTextKeepsTheSpaces) {
    EXPECT_EQ(unifiedJoinedTimingText(segmentTimings({" cube", " net", "tis"})), " cube nettis");
    EXPECT_EQ(unifiedJoinedTimingText({}), "");
}

TEST(UnifiedVocabularySegment, RebaseMovesOntoTheBufferedAudio) {
    const std::vector<TokenTiming> timings{segmentTiming(" a", 19.0, 19.6), segmentTiming(" b", 19.5, 19.55),
                                           segmentTiming("c", 20.5, 21.0)};
    // Skipping the first timing leaves starts of 19.5 and 20.5, which become 0 and 1 once 19.5 is
    // taken off.
    const auto kept = unifiedRebaseSegment(std::span(timings).subspan(1), 19.5);
    EXPECT_FALSE(kept.droppedAny);
    ASSERT_EQ(kept.timings.size(), 2u);
    EXPECT_DOUBLE_EQ(kept.timings[0].startTime, 0.0);
    EXPECT_NEAR(kept.timings[0].endTime, 0.05, 1e-9);
    EXPECT_DOUBLE_EQ(kept.timings[1].startTime, 1.0);
    EXPECT_EQ(kept.timings[1].token, "c");

    // A timing before the audio is left out and reported; an end before it never goes negative.
    const auto partial = unifiedRebaseSegment(timings, 19.58);
    // The start decides: 19.0 and 19.5 lie before 19.58, so both go, although the first ends at
    // 19.6.
    EXPECT_TRUE(partial.droppedAny);
    ASSERT_EQ(partial.timings.size(), 1u);
    EXPECT_NEAR(partial.timings[0].startTime, 0.92, 1e-9);
    const std::vector<TokenTiming> early{segmentTiming(" x", 2.0, 1.0)};
    // 1.0 - 1.5 is -0.5, which is raised to 0.
    EXPECT_DOUBLE_EQ(unifiedRebaseSegment(early, 1.5).timings[0].endTime, 0.0);
}

}  // namespace unified_vocabulary_segment_tests
}  // namespace ombrisonic
