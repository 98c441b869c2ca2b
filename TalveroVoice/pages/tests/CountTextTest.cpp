// Counts as the locale writes them: grouping by its rules, its digits.
#include "talvero/pages/CountText.h"

#include <gtest/gtest.h>

namespace pages = talvero::pages;

TEST(CountTextTest, CountsGroupTheirDigitsAsTheLocaleDoes) {
    const struct {
        std::int64_t count;
        const char* locale;
        const char* text;
    } rows[] = {
        {0, "en_US", "0"},
        {999, "en_US", "999"},
        {1000, "en_US", "1,000"},
        {100000, "en_US", "100,000"},
        {-1234, "en_US", "-1,234"},
        {100000, "de_DE", "100.000"},
        {100000, "fr_FR", "100\u202F000"},
        {100000, "en_IN", "1,00,000"},
        // Spanish groups only from five digits on.
        {1234, "es_ES", "1234"},
        {12345, "es_ES", "12.345"},
        {1234, "ar_EG", "\u0661\u066C\u0662\u0663\u0664"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(pages::countText(row.count, row.locale), row.text) << row.count << " in " << row.locale;
    }
}

// Zero takes the plural like 2, and the number inside the phrase is grouped as countText groups
// it.
TEST(CountTextTest, ACountOfOneTakesTheSingular) {
    EXPECT_EQ(pages::countOf(0, "word", "words", "en_US"), "0 words");
    EXPECT_EQ(pages::countOf(1, "word", "words", "en_US"), "1 word");
    EXPECT_EQ(pages::countOf(2, "word", "words", "en_US"), "2 words");
    EXPECT_EQ(pages::countOf(100000, "word", "words", "en_US"), "100,000 words");
}
