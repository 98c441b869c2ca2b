/*
 * Checks how spoken dates become written ones: quarters, eras, decades, days with months, and
 * years. The main table runs whole phrases through the text converter, and smaller tests call the
 * year reader and the month lookup directly. Some phrases have two plausible readings, so the rows
 * also fix which one wins and which are declined.
 */
#include "textnorm/itn/en/date.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

namespace date = textnorm::itn::en::date;

// An empty optional means the converter must decline, which is not the same as returning an empty
// string.
struct Case {
    const char* input;
    std::optional<std::string> expected;
};

TEST(EnDate, GoldenTable) {
    // After a month the rest may be a day, a year or both. "january twenty" keeps 20, while
    // "january twenty one" becomes 2001, the year reader's answer for "twenty one" (20 * 100 + 1).
    // The month keeps the case it came in: "MARCH third" gives "MARCH 3".
    const Case cases[] = {
        {"first quarter of twenty twenty", "Q1 2020"},
        {"fourth quarter of nineteen ninety nine", "Q4 1999"},
        {"First Quarter Of Twenty Twenty", "Q1 2020"},
        {"first quarter of", std::nullopt},
        {"nineteen eighty four b c", "1984BC"},
        {"five hundred b c", "500BC"},
        {"two thousand a d", "2000AD"},
        {"ten b c", "10BC"},
        {"twenty twenty a d", "2020AD"},
        {"twenty ad", "20AD"},
        {"five forty bc", "540BC"},
        {"banana b c", std::nullopt},
        {"eighties", "80s"},
        {"nineteen eighties", "1980s"},
        {"twenty twenties", "2020s"},
        {"twenty one twenties", "2120s"},
        {"roaring twenties", std::nullopt},
        {"the eighties", std::nullopt},
        {"the nineteen eighties", std::nullopt},
        {"the twenty first of March", "21 March"},
        {"the twenty first of march twenty twenty", "21 march 2020"},
        {"the first of may two thousand", "1 may 2000"},
        {"the first of may of twenty twenty", std::nullopt},
        {"the first of banana", std::nullopt},
        {"the fifth", std::nullopt},
        {"March twenty twenty", "March 2020"},
        {"january twenty", "january 20"},
        {"january twenty one", "january 2001"},
        {"january thirty two", std::nullopt},
        {"march third", "march 3"},
        {"March third twenty twenty", "March 3 2020"},
        {"MARCH third", "MARCH 3"},
        {"March twenty first twenty twenty", "March 21 2020"},
        {"june five", "june 5"},
        {"june five nineteen ninety", "june 5 1990"},
        {"june banana", std::nullopt},
        {"nineteen eighty four", "1984"},
        {"twenty twenty", "2020"},
        {"two thousand five", "2005"},
        {"two thousand and five", "2005"},
        {"two thousand", "2000"},
        {"nineteen oh five", "1905"},
        {"nineteen o five", "1905"},
        {"nineteen five", std::nullopt},
        {"twenty", std::nullopt},
        {"one thousand and five", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // The input is streamed so that a failing row names itself, and the remaining rows still
        // run.
        EXPECT_EQ(date::parse(c.input), c.expected) << c.input;
    }
}

// A tens word and a unit word before an era ending are one number (44), not
// a century and a year (4004): such a text is left unconverted.
TEST(EnDate, TensAndUnitBeforeAnEraIsNotACentury) {
    EXPECT_EQ(date::parse("forty four b c"), std::nullopt);
    EXPECT_EQ(date::parse("twenty five a d"), std::nullopt);
    // The spoken "oh" removes the doubt: 20 is the century and 05 the year, giving 2005.
    EXPECT_EQ(date::parse("twenty oh five a d"), "2005AD");
}

// This reader returns an integer, so its range is narrower than that of the number reader.
// "nineteen oh five" is 19 * 100 + 5, and a doubled "and" is tolerated.
TEST(EnDate, YearReader) {
    struct YearCase {
        const char* input;
        std::optional<std::int64_t> expected;
    };
    const YearCase cases[] = {
        {"nineteen eighty four", 1984}, {"nineteen oh five", 1905}, {"twenty twenty one", 2021},
        {"twenty one", 2001},           {"nineteen hundred", 1900}, {"two hundred", 200},
        {"two thousand and and five", 2005}, {"one thousand five", 1005}, {"one thousand", 1000},
        {"ninety nine", std::nullopt},  {"ten thousand", std::nullopt}, {"nineteen oh banana", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(date::parse_year(c.input), c.expected) << c.input;
    }
}

TEST(EnDate, YearsBeyondTheRangeAreNoYears) {
    std::string nines;  // 39 digit words: beyond the largest 128-bit value
    // Each word carries its space in front, because the string is appended directly to "two
    // thousand".
    for (int i = 0; i < 39; ++i) nines += " nine";
    EXPECT_EQ(date::parse_year("two thousand" + nines), std::nullopt);
    // This number fits 128 bits but not the 64-bit year, so it must decline instead of being cut
    // down.
    EXPECT_EQ(date::parse_year("two thousand nine hundred ninety nine sextillion"), std::nullopt);
    EXPECT_EQ(date::parse("ten sextillion b c"), std::nullopt);
    // A large year that fits 64 bits is accepted, which shows that the declines above are about
    // range.
    EXPECT_EQ(date::parse("one million b c"), "1000000BC");
}

// The lookup takes full lower-case names; capitals and short forms fail.
TEST(EnDate, MonthNames) {
    EXPECT_TRUE(date::month_name("january"));
    EXPECT_TRUE(date::month_name("december"));
    EXPECT_FALSE(date::month_name("January"));
    EXPECT_FALSE(date::month_name("jan"));
}

}  // namespace
