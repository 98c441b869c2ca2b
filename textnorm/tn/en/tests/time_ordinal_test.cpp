/*
 * Tests three small English readers: clock times, ordinals and the comma stripper. The two parsers
 * run through golden tables in which nullopt means the span is declined, and their helpers are
 * then called directly to fix limits that the tables do not reach. Time components stop at the
 * unsigned 32-bit maximum, while ordinals stop at the signed 64-bit one.
 */
#include "textnorm/tn/en/ordinal.h"
#include "textnorm/tn/en/strip_commas.h"
#include "textnorm/tn/en/time.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace textnorm::tn::en {
namespace {

using test_support::expect_table;
using test_support::OptionalGolden;

TEST(TimeClass, GoldenTable) {
    // An hour alone needs an AM or PM mark, so "7" and "10 est" decline while "10 pm est" passes.
    // With a full stop as separator the minutes must have exactly two digits: "7.05 am" passes,
    // "7.5 pm" does not. Three parts are read as a duration, so "1:02:03" names hours, minutes and
    // seconds.
    static const OptionalGolden rows[] = {
        {"10:30", "ten thirty"},
        {"10:05", "ten oh five"},
        {"10:00", "ten o'clock"},
        {"10:00 pm", "ten PM"},
        {"7pm", "seven PM"},
        {"7 p.m.", "seven PM"},
        {"7 P.M.", "seven PM"},
        {"7 a.m", "seven AM"},
        {"7.30pm", "seven thirty PM"},
        {"7.30 p.m. EST", "seven thirty PM EST"},
        {"7.05 am", "seven oh five AM"},
        {"7.5 pm", std::nullopt},  // not five past seven
        {"7.123 pm", std::nullopt},
        {"10 pm est", "ten PM EST"},
        {"10pm e.s.t", "ten PM EST"},
        {"10:30 UTC", "ten thirty UTC"},
        {"10:30 gmt", "ten thirty GMT"},
        {"10 est", std::nullopt},
        {"7", std::nullopt},
        {"0:00", "zero o'clock"},
        {"23:59", "twenty three fifty nine"},
        {"24 pm", std::nullopt},
        {"1:02:03", "one hour two minutes and three seconds"},
        {"2:01:01", "two hours one minute and one second"},
        {"24:00", std::nullopt},
        {"10:60", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"10:", std::nullopt},
        {":30", std::nullopt},
        {"99999999999:00", std::nullopt},
        {"ten:30", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(time::parse, rows);
}

TEST(TimeClass, Helpers) {
    // The flag decides whether a full hour gets "o'clock". With PM after it the hour stands bare,
    // as in "ten PM" for "10:00 pm".
    EXPECT_EQ(time::hour_minute_words(10, 0, false), "ten");
    EXPECT_EQ(time::hour_minute_words(10, 0, true), "ten o'clock");
    EXPECT_EQ(time::hour_minute_words(9, 9, true), "nine oh nine");
    EXPECT_EQ(time::parse_component(" 07 "), 7u);
    // This is the largest 32-bit unsigned value; the next one must be refused rather than wrap to
    // 0.
    EXPECT_EQ(time::parse_component("4294967295"), 4294967295u);
    EXPECT_FALSE(time::parse_component("4294967296"));
    EXPECT_FALSE(time::parse_component("+7"));
    EXPECT_FALSE(time::parse_component(""));
}

TEST(OrdinalClass, GoldenTable) {
    // A suffix that does not suit its number is spoken apart instead of being declined: "21th"
    // becomes "twenty one th", and "111st" is read digit by digit. The suffix must be in lower
    // case, so "1ST" declines.
    static const OptionalGolden rows[] = {
        {"21st", "twenty first"},
        {"12th", "twelfth"},
        {"1,000th", "one thousandth"},
        {"0th", "zeroth"},
        {"2nd", "second"},
        {"23rd", "twenty third"},
        {"111th", "one hundred eleventh"},
        {"21th", "twenty one th"},
        {"111st", "one one one st"},
        {"101st", "one hundred first"},
        {"1ST", std::nullopt},
        {"1.5th", std::nullopt},
        {"th", std::nullopt},
        {"-1st", std::nullopt},
        {"9223372036854775807th", "nine quintillion two hundred twenty three quadrillion three hundred "
                                  "seventy two trillion thirty six billion eight hundred fifty four million "
                                  "seven hundred seventy five thousand eight hundred seventh"},
        {"9223372036854775808th", std::nullopt},
        {"1000000000000000th", "one quadrillionth"},
    };
    expect_table(ordinal::parse, rows);
}

TEST(OrdinalWords, LastWordOnly) {
    EXPECT_EQ(ordinal::cardinal_to_ordinal("twenty one"), "twenty first");
    EXPECT_EQ(ordinal::cardinal_to_ordinal("zero"), "zeroth");
    // The doubled space comes out as one, so the words are split and joined again rather than
    // edited in place.
    EXPECT_EQ(ordinal::cardinal_to_ordinal("one  hundred"), "one hundredth");
    EXPECT_EQ(ordinal::cardinal_to_ordinal("one quadrillion"), "one quadrillionth");
    EXPECT_EQ(ordinal::cardinal_to_ordinal(""), "");
    // Irregular forms match in lower case, so "One" falls through to the plain "th" ending.
    EXPECT_EQ(ordinal::cardinal_to_ordinal("One"), "Oneth");
    EXPECT_EQ(ordinal::number_to_ordinal(1000000), "one millionth");
}

TEST(StripCommas, KeepsEverythingElse) {
    EXPECT_EQ(strip_commas("1,234,567.5"), "1234567.5");
    // Commas are removed without checking that they separate digit groups, so text made of nothing
    // else becomes empty.
    EXPECT_EQ(strip_commas(",,"), "");
    EXPECT_EQ(strip_commas("a b"), "a b");
}

}  // namespace
}  // namespace textnorm::tn::en
