/*
 * Checks the readers for decimals and fractions by tables of spans and spoken forms, with nullopt
 * for refusals. The decimal rows also cover version numbers and amounts with a scale word. A last
 * test calls the inner fraction helper directly, to pin the one reading that depends on its flag.
 */
#include "textnorm/tn/en/decimal.h"
#include "textnorm/tn/en/fraction.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace textnorm::tn::en {
namespace {

using test_support::expect_table;
using test_support::OptionalGolden;

// Two dots, or a leading v with at least one dot, make a version, so "v1" is refused. A scale word
// may touch the number, as in "1.5million", but K needs a space and a capital. The whole part is
// held to signed 64 bits: 9223372036854775807 is 2^63 - 1 and passes, one more is refused, yet the
// same digits pass with a minus, since -2^63 fits.
TEST(DecimalClass, GoldenTable) {
    static const OptionalGolden rows[] = {
        {"3.14", "three point one four"},
        {"-3.14", "minus three point one four"},
        {"0.5", "zero point five"},
        {".5", "point five"},
        {"-.5", "minus point five"},
        {"-0.5", "minus zero point five"},
        {"1.05", "one point zero five"},
        {"5.", std::nullopt},
        {"1.2.3", "one point two point three"},  // a version
        {"v2.10.3", "version two point ten point three"},
        {"V1.0", "version one point zero"},
        {"3.05.1", std::nullopt},  // no part of a version opens with a zero
        {"1.2.3.4", std::nullopt},
        {"v1", std::nullopt},
        {"+1.5", std::nullopt},
        {"1,000.5", std::nullopt},
        {"5", std::nullopt},
        {".", std::nullopt},
        {"1.5 million", "one point five million"},
        {"1.5million", "one point five million"},
        {"5 million", "five million"},
        {"-5 million", "minus five million"},
        {"2 trillion", "two trillion"},
        {"3 quadrillion", "three quadrillion"},
        {"1.5 K", "one point five K"},
        {"7 B", "seven B"},
        {"1.5K", std::nullopt},
        {"5 k", std::nullopt},
        {"million", std::nullopt},
        {"9223372036854775807.5", "nine quintillion two hundred twenty three quadrillion three hundred seventy "
                                  "two trillion thirty six billion eight hundred fifty four million seven "
                                  "hundred seventy five thousand eight hundred seven point five"},
        {"9223372036854775808.5", std::nullopt},
        {"-9223372036854775808 million",
         "minus nine quintillion two hundred twenty three quadrillion three hundred seventy two trillion thirty "
         "six billion eight hundred fifty four million seven hundred seventy five thousand eight hundred eight "
         "million"},
        {"-9223372036854775809 million", std::nullopt},
    };
    expect_table(decimal::parse, rows);
}

// Denominators 2 and 4 have their own words, half and quarter, and a denominator of 1 is read with
// "over". The singular goes with a numerator of exactly 1, so "-1/2" becomes "minus one halves".
// An ordinal ending on the denominator is accepted in either case.
TEST(FractionClass, GoldenTable) {
    static const OptionalGolden rows[] = {
        {"1/2", "one half"},
        {"3/2", "three halves"},
        {"2 1/2", "two and a half"},
        {"2 3/4", "two and three quarters"},
        {"1/3", "one third"},
        {"3/8", "three eighths"},
        {"1/8", "one eighth"},
        {"1/100", "one one hundredth"},
        {"5/1", "five over one"},
        {"1/4th", "one quarter"},
        {"1/4TH", "one quarter"},
        {"-1/2", "minus one halves"},
        {"1 / 2", "one half"},
        {"1/2/3", std::nullopt},
        {"/2", std::nullopt},
        {"1/", std::nullopt},
        {"-/2", std::nullopt},
        {"a/b", std::nullopt},
        {"2 a/b", std::nullopt},
        {"x 1/2", std::nullopt},
        {"1/99999999999999999999", std::nullopt},
    };
    expect_table(fraction::parse, rows);
}

TEST(FractionClass, SimpleFractionHalfOnlyWhenMixed) {
    // The flag says that a whole number comes before, as in "two and a half". It changes 1/2 but
    // leaves 3/2 as it is.
    EXPECT_EQ(fraction::simple_fraction("1/2", true), "a half");
    EXPECT_EQ(fraction::simple_fraction("1/2", false), "one half");
    EXPECT_EQ(fraction::simple_fraction("3/2", true), "three halves");
    EXPECT_FALSE(fraction::simple_fraction("12", false));
}

}  // namespace
}  // namespace textnorm::tn::en
