/*
 * Checks spoken decimals, dotted versions and amounts with a scale word, all through one
 * converter, and then the stricter reader for a number with a point. A text that does not fit as a
 * whole is declined, so trailing words such as "apples" leave it unconverted.
 */
#include "textnorm/itn/en/decimal.h"

#include "golden.h"

#include <gtest/gtest.h>

namespace {

namespace decimal = textnorm::itn::en::decimal;

// No zero is added before a leading point, so "point five" is ".5". Several points make a version:
// "three point five point seventeen" is "3.5.17". A whole number without a point or scale word is
// declined.
TEST(EnDecimal, Golden) {
    tvtest::expect_golden(decimal::parse, {
        {"three point one four", "3.14"},
        {"three point five point seventeen", "3.5.17"},  // a version
        {"Version two point twenty six", "Version 2.26"},
        {"version ten", std::nullopt},
        {"two point ten point three point one", "2.10.3.1"},
        {"one point two point x", std::nullopt},
        {"point five", ".5"},
        {"minus two point five", "-2.5"},
        {"one point five", "1.5"},
        {"zero point oh five", "0.05"},
        {"point two five", ".25"},
        {"minus point five", "-.5"},
        {"negative three point one", "-3.1"},
        {"one point twelve", "1.12"},
        {"one point twenty five", "1.205"},
        {"  One Point Five  ", "1.5"},
        {"one point", std::nullopt},
        {"one point five point two", "1.5.2"},
        {"one point five apples", std::nullopt},
        {"apples point five", std::nullopt},
        {"minus five", std::nullopt},
        {"five", std::nullopt},
        {"", std::nullopt},
    });
}

// The scale word is kept in its own case and not multiplied out: "Five Million" is "5 Million",
// not 5000000. It needs a number before it, and "a" does not count as one.
TEST(EnDecimal, ScaleWordsStayWords) {
    tvtest::expect_golden(decimal::parse, {
        {"one point five million", "1.5 million"},
        {"five million", "5 million"},
        {"Five Million", "5 Million"},
        {"two point five billion", "2.5 billion"},
        {"one thousand", "1 thousand"},
        {"twenty five thousand", "25 thousand"},
        {"three trillion", "3 trillion"},
        {"a million", std::nullopt},
        {"million", std::nullopt},
        {"apples million", std::nullopt},
    });
}

// Here the point is required, so "five" declines, and so does a point with no digits after it. A
// spoken "o" is a zero: "point o seven" gives ".07".
TEST(EnDecimal, PointNumber) {
    EXPECT_EQ(decimal::parse_point_number("twenty one point o seven"), "21.07");
    EXPECT_EQ(decimal::parse_point_number("minus point"), std::nullopt);
    EXPECT_EQ(decimal::parse_point_number("negative point nine"), "-.9");
    EXPECT_EQ(decimal::parse_point_number("five"), std::nullopt);
}

}  // namespace
