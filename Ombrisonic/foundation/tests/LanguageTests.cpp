/*
 * Checks script detection on UTF-8 text and the token filtering built on it. The first table
 * establishes which characters belong to Latin, Cyrillic or Greek and which are neutral. Later
 * cases apply that to single vocabulary tokens, adding letters that separate Czech from Slovak,
 * and then to choosing a token from candidate ids and logits. Text is mostly written as raw UTF-8
 * bytes, so composed and decomposed forms stay distinct in the source.
 */
#include "ombrisonic/foundation/Language.h"
#include "ombrisonic/foundation/ScriptDetection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ombrisonic {
namespace {

// The flags are independent: neutral text such as digits sets none of them, while a character
// foreign to all three scripts, or a malformed sequence, sets all of them.
TEST(ScriptDetectionTest, ScalarsOutsideEachScriptAreFound) {
    struct Case {
        const char* text;
        bool nonLatin;
        bool nonCyrillic;
        bool nonGreek;
    };
    // Some literals are split, as in "\xC2\xA3" "5", because a hex escape takes every hex digit
    // that follows and would otherwise swallow the 5. The pair U+021B and U+0250 brackets the end
    // of the Latin range.
    const Case cases[] = {
        {"", false, false, false},
        {"hello", false, true, true},
        {"12,50 \xE2\x82\xAC!", false, false, false},        // digits, punctuation, euro sign
        {"\xC2\xA3" "5", false, false, false},                // pound sign is a currency symbol
        {"caf\xC3\xA9", false, true, true},                   // é, U+00E9
        {"cafe\xCC\x81", false, true, true},                  // e + combining acute U+0301
        {"\xC8\x9B", false, true, true},                      // ț U+021B, last of Latin Extended-B is U+024F
        {"\xC9\x90", true, true, true},                       // ɐ U+0250, just past it
        {"\xE1\xBA\xA1", false, true, true},                  // ạ U+1EA1, Latin Extended Additional
        {"\xD0\xBF\xD1\x80\xD0\xB8", true, false, true},     // при
        {"\xD0\xBF\xD1\x80\xD0\xB8 42.", true, false, true}, // Cyrillic with digits and punctuation
        {"\xD0\xBF a", true, true, true},                     // Cyrillic with a Latin letter
        {"\xCE\xB1\xCE\xB2", true, true, false},              // αβ U+03B1 U+03B2
        {"\xE1\xBC\x80", true, true, false},                  // ἀ U+1F00, Greek Extended
        {"\xE6\x97\xA5", true, true, true},                   // 日
        {"tab\there", true, true, true},                      // a control character
        {"\x7F", false, false, false},                        // U+007F is inside every ASCII range
        {"bad \xC3", true, true, true},                       // malformed UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(containsNonLatinScalar(c.text), c.nonLatin);
        EXPECT_EQ(containsNonCyrillicScalar(c.text), c.nonCyrillic);
        EXPECT_EQ(containsNonGreekScalar(c.text), c.nonGreek);
    }
}

TEST(LanguageTest, CodesScriptsAndOrder) {
    EXPECT_EQ(allLanguages().size(), 28U);
    EXPECT_EQ(allLanguages().front(), Language::english);
    EXPECT_EQ(allLanguages().back(), Language::greek);
    EXPECT_EQ(languageFromRawValue("sr"), Language::serbian);
    EXPECT_EQ(script(Language::serbian), Script::cyrillic);
    // Codes match exactly: neither upper case nor a region suffix is folded to "en".
    EXPECT_EQ(languageFromRawValue("EN"), std::nullopt);
    EXPECT_EQ(languageFromRawValue("en-US"), std::nullopt);
    EXPECT_EQ(languageFromRawValue(""), std::nullopt);
    // The round trip also proves the codes are distinct, since two languages sharing one code
    // could not both map back to themselves.
    for (Language language : allLanguages()) {
        EXPECT_EQ(languageFromRawValue(rawValue(language)), language);
    }
    EXPECT_EQ(rawValue(Language::greek), "el");
    EXPECT_EQ(script(Language::greek), Script::greek);
    EXPECT_EQ(script(Language::bosnian), Script::latin);
    EXPECT_EQ(czechOnlyLetters().size(), 6U);
    EXPECT_EQ(slovakOnlyLetters().size(), 10U);
}

TEST(LanguageTest, TokensMatchTheLanguageScript) {
    struct Case {
        const char* token;
        Language language;
        bool matches;
    };
    // U+2581 is the word-start mark of the tokeniser and is ignored, so a token made only of marks
    // fits every language tried here. A letter followed by a combining mark must be judged like
    // its composed form: r + U+030C is refused for Slovak just as U+0159 is. Splits before "eka"
    // and "A" keep those letters out of the preceding hex escape.
    const Case cases[] = {
        {"\xE2\x96\x81hello", Language::english, true},
        {"\xE2\x96\x81\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", Language::english, false},  // ▁привет
        {"\xE2\x96\x81\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", Language::russian, true},
        {"hello", Language::russian, false},
        {"12,50\xE2\x82\xAC", Language::greek, true},
        {"\xE2\x96\x81", Language::greek, true},                     // the mark alone
        {"\xE2\x96\x81\xE2\x96\x81", Language::russian, true},
        {"\xE2\x96\x81\xC5\x99" "eka", Language::slovak, false},     // ▁řeka
        {"\xE2\x96\x81\xC5\x99" "eka", Language::czech, true},
        {"\xE2\x96\x81r\xCC\x8C" "eka", Language::slovak, false},    // ř decomposed: r + U+030C
        {"\xE2\x96\x81\xC4\xBE" "udia", Language::czech, false},     // ▁ľudia
        {"\xE2\x96\x81\xC4\xBE" "udia", Language::slovak, true},
        {"\xE2\x96\x81" "A\xCC\x88", Language::czech, false},        // Ä decomposed
        {"\xE2\x96\x81\xC5\x99" "eka", Language::polish, true},      // only Czech and Slovak exclude letters
        {"\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7", Language::greek, true}, // καλη
        {"\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7", Language::english, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.token << " / " << rawValue(c.language));
        EXPECT_EQ(tokenMatchesLanguageScript(c.token, c.language), c.matches);
    }
}

TEST(LanguageTest, BestScriptMatchingTokenPicksTheLargestMatchingLogit) {
    // Tokens 1, 2 and 4 are Latin and token 3 is Cyrillic. Id 99, used below, is deliberately
    // absent.
    const std::unordered_map<int, std::string> vocabulary{
        {1, "\xE2\x96\x81" "one"}, {2, "\xE2\x96\x81" "two"}, {3, "\xD0\xB4\xD0\xB0"}, {4, "four"}};

    // On a tie the earlier candidate is kept, and each of two equal logits has a softmax share of
    // 0.5.
    auto equalLogits = bestScriptMatchingToken({1, 2}, {2.0F, 2.0F}, vocabulary, Language::english);
    ASSERT_TRUE(equalLogits);
    EXPECT_EQ(equalLogits->tokenId, 1);
    EXPECT_FLOAT_EQ(equalLogits->probability, 0.5F);

    // With no candidate that is both known and in the right script, the result is empty rather
    // than a poor guess.
    EXPECT_FALSE(bestScriptMatchingToken({3}, {5.0F}, vocabulary, Language::english));
    EXPECT_FALSE(bestScriptMatchingToken({99}, {5.0F}, vocabulary, Language::english));  // no vocabulary text
    EXPECT_FALSE(bestScriptMatchingToken({}, {}, vocabulary, Language::english));

    // The probability is 0.5 and not 1, because the rejected Cyrillic token stays in the
    // denominator.
    auto oneMatch = bestScriptMatchingToken({3, 4}, {0.0F, 0.0F}, vocabulary, Language::english);
    ASSERT_TRUE(oneMatch);
    EXPECT_EQ(oneMatch->tokenId, 4);
    EXPECT_FLOAT_EQ(oneMatch->probability, 0.5F);

    // The foreign token with the top logit still counts in the softmax.
    auto skipped = bestScriptMatchingToken({3, 1, 2}, {3.0F, 1.0F, 2.0F}, vocabulary, Language::english);
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->tokenId, 2);
    // Logits are taken relative to the maximum, 3, which leaves exponents 0, -2 and -1. The chosen
    // token gets 0.3679 / 1.5032, about 0.245.
    const double expected = std::exp(-1.0) / (1.0 + std::exp(-2.0) + std::exp(-1.0));
    EXPECT_NEAR(skipped->probability, expected, 1e-6);

    // Only min(ids, logits) entries count.
    auto truncated = bestScriptMatchingToken({1, 2}, {1.0F}, vocabulary, Language::english);
    ASSERT_TRUE(truncated);
    EXPECT_EQ(truncated->tokenId, 1);
    // A probability of 1 shows that the id without a logit is left out of the softmax as well as
    // out of the choice.
    EXPECT_FLOAT_EQ(truncated->probability, 1.0F);

    const float infinity = std::numeric_limits<float>::infinity();
    // Infinity minus infinity is NaN, so no meaningful share exists. The token is still chosen,
    // and its probability is reported as exactly 0 instead of NaN.
    auto notFinite = bestScriptMatchingToken({1, 2}, {infinity, 0.0F}, vocabulary, Language::english);
    ASSERT_TRUE(notFinite);
    EXPECT_EQ(notFinite->tokenId, 1);
    EXPECT_EQ(notFinite->probability, 0.0F);
}

}  // namespace
}  // namespace ombrisonic
