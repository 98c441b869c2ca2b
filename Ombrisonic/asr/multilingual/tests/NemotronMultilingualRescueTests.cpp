/*
 * Checks the pure helpers behind blank-span rescue, without a model or an engine. They answer
 * three linked questions: whether a span already has real words near it, where a timing sits in
 * the id list, and how many ids a partial may show. The last depends on the other two, since
 * language tags occupy ids but have no timing.
 */
#include "ombrisonic/asr/multilingual/NemotronMultilingualRescue.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

// One frame lasts 80 ms, so frame 9 starts at 0.72 s and ends at 0.80 s.
TokenTiming rescueTimed(const std::string& token, std::int64_t frame) {
    return TokenTiming{.token = token, .tokenId = 0, .startTime = frame * 0.08, .endTime = frame * 0.08 + 0.08,
                       .confidence = 1.0f};
}

// With a span of frames 10 to 20, starts from 9 to 25 count, both ends included, and a token needs
// a letter or digit besides the word marker.
TEST(BlankSpanLexicalCoverage, BoundsAndTokenKinds) {
    struct Case {
        const char* name;
        TokenTiming timing;
        bool covered;
    } cases[] = {
        {"letters at start - 1", rescueTimed("\u2581hi", 9), true},
        {"letters at lastSpeech + 5", rescueTimed("\u2581hi", 25), true},
        {"letters before the margin", rescueTimed("\u2581hi", 8), false},
        {"letters after the margin", rescueTimed("\u2581hi", 26), false},
        {"punctuation only", rescueTimed("!", 12), false},
        {"word marker only", rescueTimed("\u2581", 12), false},
        {"digits", rescueTimed("7", 12), true},
        {"accented letter", rescueTimed("\u00e9", 12), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nemotronSpanHasLexicalTokens({c.timing}, 10, 20), c.covered) << c.name;
    }
}

TEST(BlankSpanIdPosition, LanguageTagsHaveNoTiming) {
    const std::vector<std::int64_t> ids{14, 9, 15, 10, 11};
    const std::set<std::int64_t> tags{14, 15};
    EXPECT_EQ(nemotronIdPositionOfTiming(ids, tags, 0), 1u);
    EXPECT_EQ(nemotronIdPositionOfTiming(ids, tags, 1), 3u);
    EXPECT_EQ(nemotronIdPositionOfTiming(ids, tags, 2), 4u);
    // A timing index past the last timing gives 5, the size of the id list, so the result can
    // serve as an end position.
    EXPECT_EQ(nemotronIdPositionOfTiming(ids, tags, 3), 5u);
    EXPECT_EQ(nemotronIdPositionOfTiming(ids, {}, 1), 1u);
}

TEST(BlankSpanHoldBack, PartialsStopBeforeWhatARescueCouldPrecede) {
    const std::vector<std::int64_t> ids{9, 15, 10, 11};
    const std::vector<TokenTiming> timings{rescueTimed("\u2581hello", 2), rescueTimed("!", 30), rescueTimed("\u2581good", 40)};
    const std::set<std::int64_t> tags{15};
    using Span = NemotronRescueOpenSpan;
    // An open span from frame 30 with three pre-roll frames holds back what starts after frame 27.
    EXPECT_EQ(nemotronTokensForPartialPublication(ids, timings, tags, Span{30, 32, 3, false}, 0),
              (std::vector<std::int64_t>{9, 15}));
    // Overflowed, or already lexical: nothing held back.
    EXPECT_EQ(nemotronTokensForPartialPublication(ids, timings, tags, Span{30, 32, 3, true}, 0), ids);
    // The word at frame 40 lies inside this span, which makes it lexical.
    EXPECT_EQ(nemotronTokensForPartialPublication(ids, timings, tags, Span{40, 41, 0, false}, 0), ids);
    // No span: the reference frame decides.
    EXPECT_EQ(nemotronTokensForPartialPublication(ids, timings, tags, std::nullopt, 35),
              (std::vector<std::int64_t>{9, 15, 10}));
    EXPECT_EQ(nemotronTokensForPartialPublication(ids, timings, tags, std::nullopt, 100), ids);
    // Even the first token, at frame 2, starts after a negative reference frame.
    EXPECT_TRUE(nemotronTokensForPartialPublication(ids, timings, tags, std::nullopt, -4).empty());
}

}  // namespace
}  // namespace ombrisonic
