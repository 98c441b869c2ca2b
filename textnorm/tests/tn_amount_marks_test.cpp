/*
 * Pins down how written amounts are taken apart when a comma or a point may be either a decimal
 * mark or a group separator. The readers settle this by different rules: split_amount goes by the
 * digits around the marks, while others prefer one mark over the other. "1,000" is therefore a
 * thousand to split_amount but has a decimal comma for comma_first_decimal_mark, so one can't
 * simply replace another. The tables pair each input with its result, and an empty optional means
 * the text was refused.
 */
#include "textnorm/tn/amount_marks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace textnorm::tn {
namespace {

// A single mark groups when one to three digits without a leading 0 stand before it and exactly
// three follow: "1,000" gives 1000, but "1,0000" gives 1 and "0000". A repeated mark groups, as in
// "1.234.567". When both kinds occur, the last one is the decimal mark, so "1.234,56" gives 1234
// and "56".
TEST(SplitAmount, DecimalMarkOrGrouping) {
    const struct {
        const char* number;
        bool ok;
        const char* units;
        std::optional<std::string> fraction;
    } cases[] = {
        {"1234", true, "1234", std::nullopt},
        {"1,000", true, "1000", std::nullopt},
        {"1.000", true, "1000", std::nullopt},
        {"999,999", true, "999999", std::nullopt},
        {"1,5", true, "1", "5"},
        {"1.50", true, "1", "50"},
        {"0,500", true, "0", "500"},       // a leading 0 never groups
        {"1234,567", true, "1234", "567"},  // four digits before: a decimal mark
        {"1,0000", true, "1", "0000"},
        {",5", true, "", "5"},
        {"1.234.567", true, "1234567", std::nullopt},
        {"1,234,567", true, "1234567", std::nullopt},
        {"1.234,56", true, "1234", "56"},
        {"1,234.56", true, "1234", "56"},
        {"1.234,5,6", false, "", std::nullopt},  // the last kind twice alongside the other
        {"1,5.5.5", false, "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parts = split_amount(c.number);
        // ASSERT ends the whole test at the first mismatch, so the parts below are read only when
        // the row expects them.
        ASSERT_EQ(parts.has_value(), c.ok) << c.number;
        if (!parts) continue;
        EXPECT_EQ(parts->units, c.units) << c.number;
        // Compared separately because the check below is skipped when either side has no fraction,
        // which would hide a missing one.
        EXPECT_EQ(parts->fraction.has_value(), c.fraction.has_value()) << c.number;
        if (parts->fraction && c.fraction) {
            EXPECT_EQ(std::string(*parts->fraction), *c.fraction) << c.number;
        }
    }
}

// A lone digit counts tens, so "5" is 50 while "05" is 5. "500" is still 50, but "999" is refused
// because its third digit would be lost. Blank text is zero cents, and signs are refused.
TEST(ReadCents, OneDigitIsTensAndExtraDigitsMustBeZeros) {
    const struct {
        const char* fraction;
        std::optional<std::int64_t> cents;
    } cases[] = {
        {"", 0},         {" ", 0},          {"5", 50},          {"05", 5},     {"50", 50},
        {"99", 99},      {"500", 50},       {"9900", 99},       {" 25 ", 25},  {"999", std::nullopt},
        {"5a", std::nullopt}, {"-5", std::nullopt}, {"+5", std::nullopt}, {"a", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(read_cents(c.fraction), c.cents) << c.fraction;
}

// Both sides of a point matter: "1000.000" fails on its four leading digits and "1.0000" on its
// group of four. "1000" has no point at all, so it isn't grouped either.
TEST(PointGrouped, OnlyGroupsOfThreeAfterOneToThreeDigits) {
    const struct {
        const char* number;
        bool grouped;
    } cases[] = {
        {"1.000", true},    {"12.345.678", true}, {"999.999", true}, {"1.5", false},    {"1.0000", false},
        {"1000.000", false}, {".000", false},     {"1.000.", false}, {"1..000", false}, {"1.00a", false},
        {"1000", false},    {"1,000", false},     {"a.000", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_point_grouped(c.number), c.grouped) << c.number;
}

TEST(CommaFirstDecimalMark, CommaWinsAndGroupingPointsAreNoMark) {
    EXPECT_EQ(comma_first_decimal_mark("2,50"), ',');
    // The point before the comma is only a group separator here; point_first_decimal_mark picks
    // that same point as the mark.
    EXPECT_EQ(comma_first_decimal_mark("1.234,5"), ',');
    EXPECT_EQ(comma_first_decimal_mark("1,000"), ',');  // a comma is always the mark here
    EXPECT_EQ(comma_first_decimal_mark("1.5"), '.');
    // Zero means no decimal mark: the three digits after the point make it a group separator.
    EXPECT_EQ(comma_first_decimal_mark("1.000"), 0);
    EXPECT_EQ(comma_first_decimal_mark("1234"), 0);
}

TEST(PointFirstDecimalMark, PointWinsOverComma) {
    EXPECT_EQ(point_first_decimal_mark("1,5"), ',');
    EXPECT_EQ(point_first_decimal_mark("1.5"), '.');
    EXPECT_EQ(point_first_decimal_mark("1,234.5"), '.');
    // The point wins even when the comma comes after it, so this function doesn't look at the
    // order of the marks.
    EXPECT_EQ(point_first_decimal_mark("1.234,5"), '.');
    EXPECT_EQ(point_first_decimal_mark("15"), 0);
}

TEST(ReadScaledNumber, WholeAndFractionText) {
    const auto plain = read_scaled_number("1.000");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->whole, 1000);
    EXPECT_FALSE(plain->fraction);

    const auto comma = read_scaled_number("2,5");
    ASSERT_TRUE(comma);
    EXPECT_EQ(comma->whole, 2);
    ASSERT_TRUE(comma->fraction);
    // The fraction comes back as digit text, not as a number.
    EXPECT_EQ(*comma->fraction, "5");

    EXPECT_FALSE(read_scaled_number(",5"));          // no whole digits before the mark
    EXPECT_FALSE(read_scaled_number("1.2,5"));       // a point inside the whole part
    // One above the largest 64-bit value is refused instead of wrapping round; the largest itself
    // is still read below.
    EXPECT_FALSE(read_scaled_number("9223372036854775808"));
    const auto largest = read_scaled_number("9223372036854775807");
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->whole, INT64_MAX);
}

// Cents are cut, not rounded: "1,999" gives 1 and 99. One digit counts tens, so "2,5" gives 50
// cents. Only the first two characters after the mark matter, which is why "1,50x" is read but
// "1,5a" is refused. The whole part may be missing before a comma, yet empty text is refused.
TEST(ReadWholeAndCents, CommaFirstWithTruncatedCents) {
    const struct {
        const char* number;
        // An empty value marks a row that must be refused; its cents are then not compared.
        std::optional<std::int64_t> whole;
        std::int64_t cents;
    } cases[] = {
        {"2,50", 2, 50},       {"2,5", 2, 50},        {"1.000", 1000, 0},       {"1.234,56", 1234, 56},
        {"0,01", 0, 1},        {",99", 0, 99},        {"1,999", 1, 99},         {"1,", 1, 0},
        {"1.5", 1, 50},        {"7", 7, 0},           {"1,a", std::nullopt, 0}, {"1,50x", 1, 50},
        {"1,5a", std::nullopt, 0}, {"", std::nullopt, 0}, {"9223372036854775808", std::nullopt, 0},
        {"9223372036854775807,5", INT64_MAX, 50},
    };
    for (const auto& c : cases) {
        const auto amount = read_whole_and_cents(c.number);
        ASSERT_EQ(amount.has_value(), c.whole.has_value()) << c.number;
        if (!amount) continue;
        EXPECT_EQ(amount->whole, *c.whole) << c.number;
        EXPECT_EQ(amount->cents, c.cents) << c.number;
    }
}

// The sign is reported apart because the value alone can't show it for "-0", which is negative
// with value 0. For other numbers the value carries the sign too: "-12" gives -12. The smallest
// 64-bit value must be readable although its digits without the sign don't fit, and both empty
// text and a bare "-" count as zero.
TEST(ReadSignedWhole, SignKeptApartAndFullRange) {
    const struct {
        const char* whole;
        bool ok;
        bool negative;
        std::int64_t value;
    } cases[] = {
        {"", true, false, 0},
        {"-", true, true, 0},
        {"-0", true, true, 0},
        {"12", true, false, 12},
        {"-12", true, true, -12},
        {"-9223372036854775808", true, true, INT64_MIN},
        {"9223372036854775807", true, false, INT64_MAX},
        {"9223372036854775808", false, false, 0},
        {"+12", false, false, 0},
        {"--1", false, false, 0},
        {"1 2", false, false, 0},
    };
    for (const auto& c : cases) {
        const auto read = read_signed_whole(c.whole);
        ASSERT_EQ(read.has_value(), c.ok) << c.whole;
        if (!read) continue;
        EXPECT_EQ(read->negative, c.negative) << c.whole;
        EXPECT_EQ(read->value, c.value) << c.whole;
    }
}

}  // namespace
}  // namespace textnorm::tn
