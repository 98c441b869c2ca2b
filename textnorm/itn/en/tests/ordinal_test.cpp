/*
 * Pins how English ordinal phrases become digits with a suffix. Golden rows run whole spans
 * through the parser, where std::nullopt means the span is declined rather than partly rewritten.
 * Separate cases check the suffix choice on plain integers and the edge of the 64-bit range, so a
 * wrong ending can be told apart from a wrong value.
 */
#include "textnorm/itn/en/ordinal.h"

#include "golden.h"

#include <gtest/gtest.h>

namespace {

namespace ordinal = textnorm::itn::en::ordinal;

// A scale ordinal multiplies what stands before it, so "twenty one hundredth" is 21 * 100 = 2100,
// while a small ordinal is added: "two thousand third" is 2000 + 3. Words that don't combine into
// one number, such as "twenty eleventh", are declined.
TEST(EnOrdinal, Golden) {
    tvtest::expect_golden(ordinal::parse, {
        {"first", "1st"},
        {"First", "1st"},
        {"second", std::nullopt},  // the unit of time as often: "one second"
        {"the second", "the 2nd"},
        {"The second", "The 2nd"},
        {"the second time", std::nullopt},
        {"third", "3rd"},
        {"eleventh", "11th"},
        {"twelfth", "12th"},
        {"thirteenth", "13th"},
        {"twentieth", "20th"},
        {"hundredth", "100th"},
        {"zeroth", "0th"},
        {"twenty first", "21st"},
        {"twenty-second", "22nd"},
        {"ninety third", "93rd"},
        {"one hundred twelfth", "112th"},
        {"one hundred twenty third", "123rd"},
        {"one thousand one hundred eleventh", "1111th"},
        {"one hundred first", "101st"},
        {"one hundred eleventh", "111th"},
        {"one hundred twentieth", "120th"},
        {"two thousand third", "2003rd"},
        {"one hundredth", "100th"},
        {"two thousandth", "2000th"},
        {"twenty one hundredth", "2100th"},
        {"five millionth", "5000000th"},
        {"a hundredth", std::nullopt},
        {"twenty eleventh", std::nullopt},
        {"twenty twentieth", std::nullopt},
        {"five first", std::nullopt},
        {"one hundred and first", std::nullopt},
        {"fifth grade", std::nullopt},
        {"", std::nullopt},
        {"apple first", std::nullopt},
    });
}

// The last two digits decide before the last one does: 111 ends in 11 and takes "th", while 101
// ends in 01 and takes "st".
TEST(EnOrdinal, SuffixRule) {
    const std::pair<std::int64_t, std::string_view> cases[] = {
        {0, "th"},  {1, "st"},  {2, "nd"},  {3, "rd"},   {4, "th"},   {11, "th"},  {12, "th"},
        {13, "th"}, {21, "st"}, {22, "nd"}, {23, "rd"},  {101, "st"}, {111, "th"}, {112, "th"},
        {113, "th"}, {1002, "nd"},
    };
    for (const auto& [n, suffix] : cases) EXPECT_EQ(ordinal::suffix_of(n), suffix) << n;
}

TEST(EnOrdinal, ValuesOutsideSixtyFourBitsAreDeclined) {
    // 10^21 does not fit 64 bits; 10^9 * 10^10 does not either.
    EXPECT_EQ(ordinal::parse("one sextillion first"), std::nullopt);
    // 10^19 would still fit an unsigned 64-bit value, so this row holds the reader to the signed
    // limit of about 9.22 * 10^18.
    EXPECT_EQ(ordinal::parse("ten billion billionth"), std::nullopt);
    // The largest product that fits: 9 * 10^18.
    EXPECT_EQ(ordinal::parse("nine billion billionth"), "9000000000000000000th");
    // Needs exact integer arithmetic: a double can't hold 9 * 10^18 + 1, and the final 1 also
    // selects "st".
    EXPECT_EQ(ordinal::parse("nine quintillion first"), "9000000000000000001st");
}

}  // namespace
