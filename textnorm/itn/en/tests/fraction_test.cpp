/*
 * Checks that a spoken count and an ordinal-like denominator become a written fraction, with or
 * without a whole number in front.
 */
#include "textnorm/itn/en/fraction.h"

#include "golden.h"

#include <gtest/gtest.h>

namespace {

namespace fraction = textnorm::itn::en::fraction;

// Singular and plural must agree with the count: "one third" reads, "two third" does not.
// Fractions are not reduced, so "two halves" stays "2/2". An "and" splits off the whole part: "one
// hundred and five quarters" is 100 and 5/4, not 105/4.
TEST(EnFraction, Golden) {
    tvtest::expect_golden(fraction::parse, {
        {"three quarters", "3/4"},
        {"one quarter", "1/4"},
        {"one half", "1/2"},
        {"two thirds", "2/3"},
        {"seven sixteenths", "7/16"},
        {"twenty one hundredths", "21/100"},
        {"five hundredths", "5/100"},
        {"two halves", "2/2"},
        {"one third", "1/3"},
        {"Three Fifths", "3/5"},
        {"two and three quarters", "2 3/4"},
        {"one and one half", "1 1/2"},
        {"twenty-one and two thirds", "21 2/3"},
        {"one hundred and five quarters", "100 5/4"},
        {"zero and one half", "0 1/2"},
        {"two third", std::nullopt},
        {"zero quarters", std::nullopt},
        {"one hundredth", std::nullopt},
        {"one second", std::nullopt},
        {"two firsts", std::nullopt},
        {"half", std::nullopt},
        {"one and a half", std::nullopt},
        {"a half", std::nullopt},
        {"two and three third", std::nullopt},
        {"and one half", std::nullopt},
        {"three apples", std::nullopt},
    });
}

}  // namespace
