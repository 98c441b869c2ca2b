/*
 * Checks the date reader from its parts up to whole spans: years, months, days and decades first,
 * then a table of full dates. The last test covers the house number helper, which takes the words
 * made for a year and changes how a zero is spoken. Expected results of nullopt mark input that
 * must be refused.
 */
#include "textnorm/tn/en/date.h"
#include "textnorm/tn/en/house_number.h"
#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace textnorm::tn::en::date {
namespace {

using test_support::expect_table;
using test_support::OptionalGolden;
using std::nullopt;

// A year is mostly split before its last two digits: 1905 is 19 and 05, "nineteen oh five", and
// 4294967295 is 42949672 and 95. Whole thousands are not split, and neither is 2005, which gives
// "two thousand five", though 1001 is "ten oh one".
TEST(EnglishDate, YearWords) {
    const struct {
        std::uint32_t year;
        const char* words;
    } cases[] = {
        {0, "zero"},           {7, "seven"},
        {42, "forty two"},     {100, "one hundred"},
        {101, "one oh one"},   {105, "one oh five"},
        {512, "five twelve"},  {1000, "one thousand"},
        {1001, "ten oh one"},  {1010, "ten ten"},
        {1066, "ten sixty six"}, {1234, "twelve thirty four"},
        {1600, "sixteen hundred"}, {1900, "nineteen hundred"},
        {1905, "nineteen oh five"}, {1999, "nineteen ninety nine"},
        {2000, "two thousand"}, {2005, "two thousand five"},
        {2010, "twenty ten"},  {2024, "twenty twenty four"},
        {2100, "twenty one hundred"}, {10000, "ten thousand"},
        {12345, "one hundred twenty three forty five"},
        {4294967295u, "forty two million nine hundred forty nine thousand six hundred seventy two ninety five"},
    };
    // The year is streamed out so that a failing row can be told from the others.
    for (const auto& c : cases) EXPECT_EQ(verbalize_year(c.year), c.words) << c.year;
}

TEST(EnglishDate, MonthAndDayWords) {
    EXPECT_EQ(parse_month("May"), "may");
    EXPECT_EQ(parse_month("may"), "may");
    // A dot is accepted after a short form such as "Sept." or "JAN.", but not after the full names
    // May and June.
    EXPECT_EQ(parse_month("May."), nullopt);
    EXPECT_EQ(parse_month("June."), nullopt);
    EXPECT_EQ(parse_month("Sept."), "september");
    EXPECT_EQ(parse_month("jun."), "june");
    EXPECT_EQ(parse_month("JAN."), "january");
    EXPECT_EQ(parse_month("mayo"), nullopt);
    // Months count from 1, so both 0 and 13 fall outside.
    EXPECT_EQ(month_name(0), nullopt);
    EXPECT_EQ(month_name(12), "december");
    EXPECT_EQ(month_name(13), nullopt);
    EXPECT_EQ(parse_day("1th"), 1u);
    // The suffix need not agree with the number, but it must be in small letters and follow a
    // digit, as the rows below show.
    EXPECT_EQ(parse_day("22st"), 22u);
    EXPECT_EQ(parse_day("31"), 31u);
    EXPECT_EQ(parse_day("32"), nullopt);
    EXPECT_EQ(parse_day("0"), nullopt);
    EXPECT_EQ(parse_day("th"), nullopt);
    EXPECT_EQ(parse_day("5TH"), nullopt);
    // Too large for 32 bits, so this also checks that a long run is refused and not wrapped into a
    // valid day.
    EXPECT_EQ(parse_day("99999999999"), nullopt);
    EXPECT_EQ(day_ordinal(1), "first");
    EXPECT_EQ(day_ordinal(31), "thirty first");
    EXPECT_EQ(decade_plural("hundred"), "hundreds");
    EXPECT_EQ(decade_plural("zero"), nullopt);
    // A two-digit field keeps its leading zero as a word, unlike a year given as a number. Two and
    // four digits are read here, while three digits or none are refused.
    EXPECT_EQ(verbalize_year_field("05"), "zero five");
    EXPECT_EQ(verbalize_year_field("00"), "zero zero");
    EXPECT_EQ(verbalize_year_field("99"), "ninety nine");
    EXPECT_EQ(verbalize_year_field("2024"), "twenty twenty four");
    EXPECT_EQ(verbalize_year_field("003"), nullopt);
    EXPECT_EQ(verbalize_year_field(""), nullopt);
    // With true, a comma goes before the year; with no year, the date comes back unchanged and no
    // comma is left hanging.
    EXPECT_EQ(append_year("may first", std::string("twenty ten"), true), "may first, twenty ten");
    EXPECT_EQ(append_year("may first", nullopt, true), "may first");
}

// Numeric dates are month first, unless the first number is above 12 and the second can be a
// month: "01/02/2024" is January second, "13/02/2024" the thirteenth of February. Days are not
// checked against the month, so "02/31/2024" is read. A bare year is read for 1999 or 2005 but not
// for 1900, 2000 or 2100. A decade must end in zero, so "1995s" fails.
TEST(EnglishDate, Golden) {
    const OptionalGolden rows[] = {
        // decades
        {"1990s", "nineteen nineties"},
        {"1990 s", "nineteen nineties"},
        {"'90s", "nineties"},
        {"90s", "nineties"},
        {"10s", "tens"},
        {"00s", nullopt},
        {"1900s", "nineteen hundreds"},
        {"2000s", "two thousands"},
        {"2010s", "twenty tens"},
        {"1995s", nullopt},
        {"'s", nullopt},
        // month names
        {"January 5, 2024", "january fifth, twenty twenty four"},
        {"the 5th January 2024", "the fifth of january twenty twenty four"},
        {"Sept-21-1999", "september twenty first nineteen ninety nine"},
        {"5 Jan 2024", "the fifth of january twenty twenty four"},
        {"March 3rd, 1999", "march third, nineteen ninety nine"},
        {"March 3rd 1999", "march third nineteen ninety nine"},
        {"March 3rd 1999.", "march third nineteen ninety nine"},
        {"January 5, 24", nullopt},
        {"May 2024", nullopt},
        {"Jan 5", "january fifth"},
        // numeric
        {"Jan/05/24", "january fifth twenty four"},
        {"2024-01-05", "january fifth twenty twenty four"},
        {"01/02/2024", "january second twenty twenty four"},
        {"7/4/05", "july fourth zero five"},
        {"13/02/2024", "the thirteenth of february twenty twenty four"},
        {"12/13/2024", "december thirteenth twenty twenty four"},
        {"13/12/2024", "the thirteenth of december twenty twenty four"},
        {"02/31/2024", "february thirty first twenty twenty four"},
        {"13/13/2024", nullopt},
        {"32/01/2024", nullopt},
        {"1/2/3", nullopt},
        {"1/2/003", nullopt},
        {"2024/13/01", nullopt},
        {"5.6.2024", "may sixth twenty twenty four"},
        {"99999999999/1/2024", nullopt},
        // quarters
        {"2Q2024", "the second quarter of twenty twenty four"},
        {"3Q 24", "the third quarter of twenty four"},
        {"Q1 2024", nullopt},
        {"5Q2024", nullopt},
        // eras
        {"500 BC", "five hundred BC"},
        {"1066 a.d.", "ten sixty six AD"},
        {"500 BCE", nullopt},
        // bare years
        {"1999", "nineteen ninety nine"},
        {"2005", "two thousand five"},
        {"2015", "twenty fifteen"},
        {"1066", "ten sixty six"},
        {"0999", nullopt},
        {"2000", nullopt},
        {"1900", nullopt},
        {"2100", nullopt},
        {"999", nullopt},
        {"", nullopt},
        {"hello", nullopt},
    };
    expect_table(parse, rows);
}

// Only the whole small-letter word "oh" changes, so "ohm" and "Oh" stay.
TEST(EnglishHouseNumber, ZeroInsteadOfOh) {
    using address::house_number_words;
    EXPECT_EQ(house_number_words("nineteen oh five"), "nineteen zero five");
    // Shows the two steps together: 105 becomes "one oh five" as a year, then "one zero five".
    EXPECT_EQ(house_number_words(verbalize_year(105)), "one zero five");
    EXPECT_EQ(house_number_words(verbalize_year(1600)), "sixteen hundred");
    EXPECT_EQ(house_number_words("oh"), "zero");
    EXPECT_EQ(house_number_words("ohm Oh oh"), "ohm Oh zero");
    EXPECT_EQ(house_number_words(""), "");
}

}  // namespace
}  // namespace textnorm::tn::en::date
