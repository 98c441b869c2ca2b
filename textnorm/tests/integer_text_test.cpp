/*
 * Checks where the integer readers stop: at the limits of their types, at signs, and at characters
 * that are not ASCII digits. A refused text gives an empty optional, not a partial value.
 */
#include "textnorm/tn/integer_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace textnorm::tn {
namespace {

struct I64Case {
    std::string_view text;
    std::optional<std::int64_t> value;
};

TEST(IntegerText, SignedReadsTheWholeRangeAndNothingElse) {
    // The limits are tested one apart: 9223372036854775807 is read and 9223372036854775808 is
    // refused, yet the latter passes with a minus because the negative range reaches one further.
    // Leading zeros and a single sign are accepted.
    const I64Case cases[] = {
        {"0", 0},
        {"+7", 7},
        {"-42", -42},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"1,000", std::nullopt},
        {" 1", std::nullopt},
        {"1.5", std::nullopt},
        {"\xd9\xa3", std::nullopt},  // Arabic-Indic three is not an ASCII digit
    };
    for (const auto& c : cases) EXPECT_EQ(parse_i64(c.text), c.value) << c.text;
}

TEST(IntegerText, UnsignedRefusesSignsAndOverflow) {
    EXPECT_EQ(parse_u32("4294967295"), 4294967295u);
    EXPECT_EQ(parse_u32("4294967296"), std::nullopt);
    // A leading plus is accepted by the unsigned reader; a minus is refused whatever follows.
    EXPECT_EQ(parse_u32("+12"), 12u);
    EXPECT_EQ(parse_u32("-1"), std::nullopt);
    EXPECT_EQ(parse_u64("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(parse_u64("18446744073709551616"), std::nullopt);
}

TEST(IntegerText, KeepsOnlyAsciiDigits) {
    EXPECT_EQ(keep_ascii_digits("+1 (234) 5.6-7"), "1234567");
    // The full-width digit is three non-ASCII bytes, so it is dropped like the x and nothing
    // remains.
    EXPECT_EQ(keep_ascii_digits("\xef\xbc\x91x"), "");  // full-width one
    EXPECT_TRUE(all_ascii_digits("0123"));
    // Empty text does not count as all digits.
    EXPECT_FALSE(all_ascii_digits(""));
    EXPECT_FALSE(all_ascii_digits("12a"));
}

TEST(IntegerText, U32DigitsAreDigitsOnly) {
    EXPECT_EQ(read_u32_digits("0"), 0u);
    EXPECT_EQ(read_u32_digits("4294967295"), 4294967295u);
    EXPECT_FALSE(read_u32_digits("4294967296"));
    // Stricter than parse_u32, which reads "+12" as 12.
    EXPECT_FALSE(read_u32_digits("+5"));
    EXPECT_FALSE(read_u32_digits(""));
    EXPECT_FALSE(read_u32_digits("5 "));
}

}  // namespace
}  // namespace textnorm::tn
