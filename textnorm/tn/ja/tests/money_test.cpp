/*
 * Checks the Japanese money reader, from whole spans with a currency sign in front or the yen
 * character behind down to the functions that turn an amount into words. The tables separate three
 * concerns: which amounts are read, how commas and scale words change them, and which inputs are
 * refused because part of their value or text would go unsaid. The last test calls the amount
 * functions directly with a chosen currency.
 */
#include "textnorm/tn/ja/money.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;
namespace money = textnorm::tn::ja::money;

TEST(JaMoney, SignsAndYenSuffix) {
    const OptionalGolden rows[] = {
        {"\u00A51000", "sen en"},
        {"1000\u5186", "sen en"},
        {"1000 \u5186", "sen en"},
        {"\u00A50", "zero en"},
        {"\u00A5 500", "go hyaku en"},
        {"$3.50", "san doru go juu sento"},
        {"$0.99", "kyuu juu kyuu sento"},
        {"$3.5", "san doru go juu sento"},
        {"$3.", "san doru"},
        {"$.05", "go sento"},
        {"$0.00", "zero doru"},
        {"\u00A310.05", "juu pondo go pensu"},
        {"\u20AC7", "nana yuuro"},
        {"$1.990", "ichi doru kyuu juu kyuu sento"},
        {"$1,50", "ichi doru go juu sento"},
        {"\u00A51,000.00", "sen en"},
        {"\u00A51 000", "sen en"},
        {"$9223372036854775807", "kyuu hyaku ni juu ni kei sanzen sanbyaku nana juu ni chou sanbyaku roku juu "
                                 "hachi oku go sen yon hyaku nana juu nana man go sen happyaku nana doru"},
        {"$9223372036854775808", std::nullopt},
        {"$", std::nullopt},
        {"\u5186", std::nullopt},
        {"USD 5", std::nullopt},
        {"5$", std::nullopt},
        {"$5a", std::nullopt},
        {"$1.2.3", std::nullopt},
        {"\u00A51,000.00.0", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(money::parse, rows);
}

// A thousands separator is not a decimal mark.
TEST(JaMoney, ThousandsCommasGroup) {
    // With one digit after the comma, "$1,5" is a decimal and reads as fifty cents. "$1,2345" is
    // neither a thousands group nor an amount in whole cents, so it is refused.
    const OptionalGolden rows[] = {
        {"\u00A51,000", "sen en"},
        {"\u00A51,000,000", "hyaku man en"},
        {"1,000\u5186", "sen en"},
        {"$12,345", "ichi man ni sen sanbyaku yon juu go doru"},
        {"$1,234.56", "sen ni hyaku san juu yon doru go juu roku sento"},
        {"$1,5", "ichi doru go juu sento"},
        {"$1,2345", std::nullopt},
    };
    expect_table(money::parse, rows);
}

// Readings that would misstate the amount are refused.
TEST(JaMoney, NoSilentlyDroppedValue) {
    // A fraction may be dropped only if it is zero: yen has no smaller unit to say, so 12.34 is
    // refused and 12.00 is read. In dollars the third decimal follows the same rule, refusing
    // "$1.999" although "$1.990" is accepted above. A leading minus or word is refused too, as it
    // would vanish from the reading.
    const OptionalGolden rows[] = {
        {"\u00A512.34", std::nullopt},
        {"12.5\u5186", std::nullopt},
        {"$1.999", std::nullopt},
        {"-5\u5186", std::nullopt},
        {"paid 500\u5186", std::nullopt},
        {"\u00A512.00", "juu ni en"},
    };
    expect_table(money::parse, rows);
}

TEST(JaMoney, Scales) {
    // With a scale word the number is read as a decimal and the currency comes last, without
    // cents: "$1.5man" is "ichi ten go man doru". The form is stricter than a plain amount:
    // "$.5man" and "$5.man" are refused, though "$.05" and "$3." are read. A grouped number may
    // take a scale, but not if it also has a fraction.
    const OptionalGolden rows[] = {
        {"$5man", "go man doru"},
        {"$5 man", "go man doru"},
        {"\u00A53oku", "san oku en"},
        {"$1.5man", "ichi ten go man doru"},
        {"\u20AC2,25man", "ni ten ni go man yuuro"},
        {"$1,000man", "sen man doru"},
        {"$1,000.5man", std::nullopt},
        {"$man", std::nullopt},
        {"$5xman", std::nullopt},
        {"$1.2.3man", std::nullopt},
        {"$.5man", std::nullopt},
        {"$5.man", std::nullopt},
    };
    expect_table(money::parse, rows);
}

// The arguments are main units, hundredths and currency, already split, so 3 and 50 are three
// dollars fifty.
TEST(JaMoney, FormatAmount) {
    EXPECT_EQ(money::format_amount(3, 50, money::DOLLAR), "san doru go juu sento");
    EXPECT_EQ(money::format_amount(0, 5, money::EURO), "go sento");
    EXPECT_EQ(money::format_amount(2, 0, money::POUND), "ni pondo");
    EXPECT_EQ(money::format_amount(0, 0, money::POUND), "zero pondo");
    // The hundredths of a yen amount are not said here, so a caller has to refuse a non-zero
    // fraction beforehand, as convert_amount does for "1,5" below.
    EXPECT_EQ(money::format_amount(0, 50, money::YEN), "zero en");
    // The magnitude of the smallest int64_t does not fit the type, so plain negation would
    // overflow. The 12 characters compared are just "mainasu kyuu", enough to show the sign and
    // the first digit.
    EXPECT_EQ(money::format_amount(std::numeric_limits<std::int64_t>::min(), 0, money::YEN).substr(0, 12),
              "mainasu kyuu");
    EXPECT_EQ(money::convert_amount("1,5", money::YEN), std::nullopt);
    EXPECT_EQ(money::convert_amount("", money::DOLLAR), std::nullopt);
    EXPECT_EQ(money::convert_amount("3.+5", money::DOLLAR), "san doru go sento");
}

}  // namespace
