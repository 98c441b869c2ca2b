/*
 * Checks how decoded ids turn into a transcript record: all ids are kept in order, ids other than
 * language tags also get a timing, and the first tag fixes the detected language.
 */
#include "ombrisonic/asr/multilingual/NemotronMultilingualEmission.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

const NemotronMultilingualTokenizer& fixtureTokenizer() {
    // Loaded once and shared by the tests; 14 and 15 are the ids treated as language tags.
    static const NemotronMultilingualTokenizer tokenizer(
        tvtest::fixturePath("asr/nemotron/multilingual/latin/1120ms/tokenizer.json"), {14, 15});
    return tokenizer;
}

TEST(NemotronMultilingualEmission, TimesTokensAndKeepsTheFirstLanguage) {
    NemotronMultilingualEmission emission;
    emission.record(15, 0, 100, fixtureTokenizer(), nullptr);  // <de>
    emission.record(9, 3, 100, fixtureTokenizer(), nullptr);
    emission.record(10, 3, 100, fixtureTokenizer(), nullptr);
    emission.record(14, 4, 100, fixtureTokenizer(), nullptr);  // <en> later: no change
    emission.record(99, 5, 100, fixtureTokenizer(), nullptr);  // no piece

    EXPECT_EQ(emission.tokenIds, (std::vector<std::int64_t>{15, 9, 10, 14, 99}));
    EXPECT_EQ(emission.firstDetectedLanguage, "de");
    // Five ids less the two tags leave three timings.
    ASSERT_EQ(emission.timings.size(), 3u);  // tags get none
    EXPECT_EQ(emission.timings[0].token, "\u2581hello");
    // Frame 3 on top of base 100 is frame 103, and 103 × 0.08 s = 8.24 s; the token lasts one
    // frame.
    EXPECT_DOUBLE_EQ(emission.timings[0].startTime, 8.24);
    EXPECT_DOUBLE_EQ(emission.timings[0].endTime, 8.32);
    EXPECT_EQ(emission.timings[0].confidence, 1.0f);
    EXPECT_DOUBLE_EQ(emission.timings[1].startTime, 8.24);  // same frame, same span
    // An id without a piece still gets a timing, with empty text.
    EXPECT_EQ(emission.timings[2].token, "");
    EXPECT_EQ(emission.timings[2].tokenId, 99);

    emission.reset();
    EXPECT_TRUE(emission.tokenIds.empty());
    EXPECT_FALSE(emission.firstDetectedLanguage);
}

TEST(NemotronMultilingualEmission, LanguageTagText) {
    EXPECT_EQ(nemotronLanguageTagText(15, fixtureTokenizer()), "<de>");
    // An ordinary token is returned without its word-start mark.
    EXPECT_EQ(nemotronLanguageTagText(9, fixtureTokenizer()), "hello");
    EXPECT_FALSE(nemotronLanguageTagText(99, fixtureTokenizer()));
}

}  // namespace
}  // namespace ombrisonic
