/*
 * Checks the date readings form by form: decades, kanji marks, English month names and numeric
 * dates go through parse, while the day and month words are called directly. Each table mixes
 * accepted spellings with near misses, where nullopt means that none of the four readers takes the
 * span.
 */
#include "textnorm/tn/ja/date.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;

TEST(JaDate, Decades) {
    // 1000 is the lowest decade. The refused rows each break one rule: upper-case "S", an
    // apostrophe, too few digits, a value below 1000 after padding, and 1995, which is no multiple
    // of ten.
    const OptionalGolden rows[] = {
        {"1990s", "sen kyuu hyaku kyuu juu nen dai"},
        {"2000s", "ni sen nen dai"},
        {"1000s", "sen nen dai"},
        {"1990S", std::nullopt},
        {"1990's", std::nullopt},
        {"990s", std::nullopt},
        {"0990s", std::nullopt},
        {"1995s", std::nullopt},
    };
    expect_table(textnorm::tn::ja::date::parse, rows);
}

TEST(JaDate, KanjiDates) {
    // The rows with spaces pin down where they are tolerated: around a final day without 日, but
    // not before a month or before a day that has its mark. February 31 is read because days are
    // only limited to 31. 4294967296 is 2 to the power 32, one more than the year can hold.
    const OptionalGolden rows[] = {
        {"2024\u5E743\u670815\u65E5", "ni sen ni juu yon nen san gatsu juu go nichi"},
        {"2024\u5E744\u67081", "ni sen ni juu yon nen yon gatsu tsuitachi"},
        {"2024\u5E744\u6708 1 ", "ni sen ni juu yon nen yon gatsu tsuitachi"},
        {"2023\u5E742\u670831\u65E5", "ni sen ni juu san nen ni gatsu san juu ichi nichi"},
        {"0\u5E741\u67081\u65E5", "zero nen ichi gatsu tsuitachi"},
        {"2024\u5E7413\u67081\u65E5", std::nullopt},
        {"2024\u5E741\u670832\u65E5", std::nullopt},
        {"2024\u5E74 1\u67081\u65E5", std::nullopt},
        {"2024\u5E741\u6708 1\u65E5", std::nullopt},
        {"\u5E741\u67081\u65E5", std::nullopt},
        {"4294967296\u5E741\u67081\u65E5", std::nullopt},
        // What follows 日 would be lost from the reading.
        {"2024\u5E741\u670815\u65E5\u3067\u3059", std::nullopt},
    };
    expect_table(textnorm::tn::ja::date::parse, rows);
}

TEST(JaDate, EnglishMonthNames) {
    // Case, ordinal suffixes and closing punctuation do not matter, and a comma may follow the
    // month. Without a comma the year needs four digits, so "October 2 24" fails, while "March 3,
    // 12345" passes. Abbreviated months such as "jan" are not known.
    const OptionalGolden rows[] = {
        {"March 15, 2024", "ni sen ni juu yon nen san gatsu juu go nichi"},
        {"May 5th 2024.", "ni sen ni juu yon nen go gatsu itsuka"},
        {"December 24", "juu ni gatsu ni juu yokka"},
        {"JANUARY 1, 2024", "ni sen ni juu yon nen ichi gatsu tsuitachi"},
        {"January, 1 2024", "ni sen ni juu yon nen ichi gatsu tsuitachi"},
        {"March 3, 12345", "ichi man ni sen sanbyaku yon juu go nen san gatsu mikka"},
        {"April 1th", "yon gatsu tsuitachi"},
        {"July 7", "nana gatsu nanoka"},
        {"September 9", "kyuu gatsu kokonoka"},
        {"june 3,", "roku gatsu mikka"},
        {"june 3, 2024!?", "ni sen ni juu yon nen roku gatsu mikka"},
        {"October 2 24", std::nullopt},
        {"March 32", std::nullopt},
        {"March 0", std::nullopt},
        {"March", std::nullopt},
        {"jan 5", std::nullopt},
        {"mayday 5", std::nullopt},
        {"March 3, 4294967296", std::nullopt},
        // Words after the comma would vanish from the reading.
        {"June 3, next year", std::nullopt},
    };
    expect_table(textnorm::tn::ja::date::parse, rows);
}

TEST(JaDate, NumericDates) {
    // 0031 and 0032 sit on either side of the lowest year, which is compared by value and not by
    // number of digits. Two or four pieces are refused with either separator, and so is a space
    // inside a piece.
    const OptionalGolden rows[] = {
        {"2024/3/5", "ni sen ni juu yon nen san gatsu itsuka"},
        {"2024-03-05", "ni sen ni juu yon nen san gatsu itsuka"},
        {"0032/1/1", "san juu ni nen ichi gatsu tsuitachi"},
        {"2024/01/20", "ni sen ni juu yon nen ichi gatsu hatsuka"},
        {"0031/1/1", std::nullopt},
        {"15/03/2024", std::nullopt},
        {"2024-01", std::nullopt},
        {"2024-01-15-1", std::nullopt},
        {"2024/01/15/1", std::nullopt},
        {"2024/1/ 5", std::nullopt},
        {"2024/13/5", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(textnorm::tn::ja::date::parse, rows);
}

TEST(JaDate, DayAndMonthReadings) {
    // Written out in full so that the irregular days, 1 to 10, 14, 20 and 24, are checked beside
    // the regular ones. The index is the day; slot 0 is a filler.
    const char* const days[] = {
        "",        "tsuitachi",       "futsuka",         "mikka",          "yokka",
        "itsuka",  "muika",           "nanoka",          "youka",          "kokonoka",
        "tooka",   "juu ichi nichi",  "juu ni nichi",    "juu san nichi",  "juu yokka",
        "juu go nichi", "juu roku nichi", "juu nana nichi", "juu hachi nichi", "juu kyuu nichi",
        "hatsuka", "ni juu ichi nichi", "ni juu ni nichi", "ni juu san nichi", "ni juu yokka",
        "ni juu go nichi", "ni juu roku nichi", "ni juu nana nichi", "ni juu hachi nichi", "ni juu kyuu nichi",
        "san juu nichi", "san juu ichi nichi",
    };
    // Starts at 1 to skip the filler. day_reading returns a std::string, so the comparison is by
    // content and not by pointer; the day is printed on failure.
    for (unsigned day = 1; day <= 31; ++day) EXPECT_EQ(textnorm::tn::ja::date::day_reading(day), days[day]) << day;
    EXPECT_EQ(textnorm::tn::ja::date::month_reading(4), "yon gatsu");
    EXPECT_EQ(textnorm::tn::ja::date::month_reading(7), "nana gatsu");
    EXPECT_EQ(textnorm::tn::ja::date::month_reading(9), "kyuu gatsu");
    EXPECT_EQ(textnorm::tn::ja::date::month_reading(12), "juu ni gatsu");
}

}  // namespace
