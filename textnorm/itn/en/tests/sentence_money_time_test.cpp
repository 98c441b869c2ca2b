/*
 * Runs English text through the C interface end to end, so these cases depend on the order in
 * which converters get a span as well as on each converter. Sentence entries rewrite spans inside
 * running text; the expression entry also reads telephone and identity numbers. Each returned
 * string passes through a helper that copies and frees it before the comparison.
 */
#include "textnorm/ruvo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace itn_en_sentence_money_time_test {

// Strings returned by the C interface go back through ruvo_free_string; the default delete of
// unique_ptr would not match their allocation.
struct Freed {
    void operator()(char* s) const { ruvo_free_string(s); }
};

// Takes ownership of s and copies the text before the buffer is released on return. A null result
// becomes "<null>", so it shows up as a failed comparison instead of building a std::string from a
// null pointer.
std::string take(char* s) {
    const std::unique_ptr<char, Freed> owned(s);
    return owned ? std::string(owned.get()) : std::string("<null>");
}

struct Case {
    const char* input;
    const char* expected;
};

// Sentences with money, measures, dates, times and addresses, end to end.
TEST(EnSentences, SpanChain) {
    const Case cases[] = {
        {"it costs five dollars", "it costs $5"},
        {"I paid twenty dollars and fifty cents.", "I paid $20.50."},
        {"meet me at seven thirty p m", "meet me at 07:30 p.m."},
        {"the temperature is minus five degrees celsius", "the temperature is -5 °C"},
        {"we drove sixty kilometers per hour", "we drove 60 km/h"},
        {"born on march third nineteen ninety", "born on march 3 1990"},
        {"the party was in the nineteen eighties", "the party was in the 1980s"},
        {"first quarter of twenty twenty was slow", "Q1 2020 was slow"},
        {"send it to john at alpha dot beta", "send it to john@alpha.beta"},
        {"visit w w w dot alpha dot beta for details", "visit www.alpha.beta for details"},
        {"please visit alpha dot beta", "please visit alpha.beta"},
    };
    for (const auto& c : cases) {
        // The entry without a language must give the same text as the one told "en".
        EXPECT_EQ(take(ruvo_normalize_sentence(c.input)), c.expected) << c.input;
        EXPECT_EQ(take(ruvo_normalize_sentence_lang(c.input, "en")), c.expected) << c.input;
    }
}

// The expression entry also reads telephone numbers and identity numbers.
TEST(EnSentences, ExpressionChain) {
    const Case cases[] = {
        {"five five five one two three four", "555-1234"},
        {"my ssn is one two three four five six seven eight nine", "my ssn is 123-45-6789"},
        {"one nine two dot one six eight dot zero dot one", "192.168.0.1"},
        {"quarter past seven", "07:15"},
        {"five million yen", "¥5 million"},
        {"two point five kilograms", "2.5 kg"},
        {"the twenty first of March", "21 March"},
        {"h t t p s colon slash slash alpha dot beta", "https://alpha.beta"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(take(ruvo_normalize(c.input)), c.expected) << c.input;
    }
}

// The time converter sees the small-number option of the sentence entry.
TEST(EnSentences, SmallNumbersOptionReachesTheTimeConverter) {
    // Only the last argument differs between the first two calls: 0 gives 04:50, 1 keeps the
    // words. With "p m" the phrase is clearly a time, so it converts even with 1.
    const char* text = "meet at ten to five";
    EXPECT_EQ(take(ruvo_normalize_sentence_lang_with_options(text, "en", 0, 0, 0, 0)), "meet at 04:50");
    EXPECT_EQ(take(ruvo_normalize_sentence_lang_with_options(text, "en", 0, 0, 0, 1)), "meet at ten to five");
    EXPECT_EQ(take(ruvo_normalize_sentence_lang_with_options("meet at ten to five p m", "en", 0, 0, 0, 1)),
              "meet at 04:50 p.m.");
}

// A long spoken digit run through the expression entry is read in one pass.
TEST(EnSentences, LongDigitRunIsOneTelephoneNumber) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "seven ";
    const std::string written = take(ruvo_normalize(text.c_str()));
    // The three extra characters are separators: groups of 3, 4, 19989 and 4 digits add up to
    // 20000.
    ASSERT_EQ(written.size(), 20000U + 3U);
    EXPECT_EQ(written.substr(0, 9), "777 7777 ");
    EXPECT_EQ(written.substr(written.size() - 5), " 7777");
}

}  // namespace itn_en_sentence_money_time_test
