/*
 * Checks how dates written month first are read, and the helpers that strip and check day and year
 * text. Rows pair a text with the month, day and year text it must give. Texts with a wrong order,
 * an impossible day or leftover words must give no date at all.
 */
#include "textnorm/tn/month_first_date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace textnorm::tn {
namespace {

TEST(MonthFirstDate, DayAndYearText) {
    const struct {
        const char* text;
        std::uint32_t month;  // 0: no date
        // "January 4294967297" is 2^32 + 1, which would wrap to day 1 in this type if overflow
        // went unnoticed.
        std::uint32_t day;
        // nullopt means no year part; "May 1," has a comma with nothing after it and gives an
        // empty string instead.
        std::optional<std::string> year;
    } cases[] = {
        {"January 5, 2024", 1, 5, "2024"},
        {"march 3rd", 3, 3, std::nullopt},
        {"JUNE 3 2024.", 6, 3, "2024"},
        {"December 31st, 1999!", 12, 31, "1999"},
        {"May 1, abc", 5, 1, "abc"},  // checked by the caller
        {"May 1,", 5, 1, ""},
        {"may,,  7", 5, 7, std::nullopt},
        {"September 9 20245", 0, 0, std::nullopt},  // not a four-digit year: all day text
        {"July 4 2024 now", 0, 0, std::nullopt},
        {"January", 0, 0, std::nullopt},
        {"January ,", 0, 0, std::nullopt},
        {"Januaryx 5", 0, 0, std::nullopt},
        {"January 32", 0, 0, std::nullopt},
        {"January 0", 0, 0, std::nullopt},
        {"January 4294967297", 0, 0, std::nullopt},
        {"5 January", 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto date = read_month_first_date(c.text);
        // ASSERT ends the test on a mismatch, so date is never dereferenced empty below.
        ASSERT_EQ(date.has_value(), c.month != 0) << c.text;
        if (!date) continue;
        EXPECT_EQ(date->month, c.month) << c.text;
        EXPECT_EQ(date->day, c.day) << c.text;
        EXPECT_EQ(date->year, c.year) << c.text;
    }
}

TEST(MonthFirstDate, SuffixAndPunctuationStrippers) {
    EXPECT_EQ(strip_day_suffixes("3rd"), "3");
    EXPECT_EQ(strip_day_suffixes("1stst"), "1");
    EXPECT_EQ(strip_day_suffixes("4rdth"), "4rd");  // "rd" was tried before "th" went
    EXPECT_EQ(strip_day_suffixes("th"), "");
    EXPECT_EQ(strip_trailing_punctuation("2024.,!?"), "2024");
    EXPECT_EQ(strip_trailing_punctuation("20.24"), "20.24");
    EXPECT_EQ(strip_trailing_punctuation("..."), "");
}

// Judged by value, so "031" is 31; a sign or a suffix still attached gives no day.
TEST(MonthFirstDate, DayOfMonthIsOneToThirtyOne) {
    EXPECT_EQ(read_day_of_month("1"), 1u);
    EXPECT_EQ(read_day_of_month("031"), 31u);
    EXPECT_FALSE(read_day_of_month("0"));
    EXPECT_FALSE(read_day_of_month("32"));
    EXPECT_FALSE(read_day_of_month("+5"));
    EXPECT_FALSE(read_day_of_month("5th"));
}

}  // namespace
}  // namespace textnorm::tn
