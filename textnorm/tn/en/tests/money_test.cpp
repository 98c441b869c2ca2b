/*
 * Runs the English money reader over a table in which each row pairs a written amount with its
 * spoken form, or with nullopt where parse must decline. The rows reach parse through
 * expect_table, so a new case needs just a new row. A second test calls amount_to_words directly,
 * since its placing of "and" follows a different rule from number_to_words_and.
 */
#include "textnorm/tn/en/money.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace textnorm::tn::en::money {
namespace {

using test_support::expect_table;
using test_support::OptionalGolden;

TEST(MoneyClass, GoldenTable) {
    // Trailing zeros do not count towards the length of the fraction: "$1.2500" is 25 cents, while
    // "$1.125" keeps three digits and is read as a decimal. Before a scale word, group commas pass
    // ("$1,000 million") but not together with a fraction ("$1,000.5 million"). The largest signed
    // 64-bit value is still spoken, and one more declines.
    static const OptionalGolden rows[] = {
        {"$1", "one dollar"},
        {"$5", "five dollars"},
        {"$0", "zero dollars"},
        {"$1,050", "one thousand and fifty dollars"},
        {"$1,250", "one thousand two hundred and fifty dollars"},
        {"$1.50", "one dollar fifty cents"},
        {"$0.01", "one cent"},
        {"$.5", "fifty cents"},
        {"$2.00", "two dollars"},
        {"$0.00", "zero dollars"},
        {"$1.125", "one point one two five dollars"},
        {"$1.2500", "one dollar twenty five cents"},
        {"$1.25", "one dollar twenty five cents"},
        {"$.125", "point one two five dollars"},
        {"$1,000.50", "one thousand dollars fifty cents"},
        {"$5.", "five dollars"},
        {"\u00A31.01", "one pound one penny"},
        {"\u00A33.02", "three pounds two pence"},
        {"\u00A5500", "five hundred yen"},
        {"\u00A51,000", "one thousand yen"},  // a group comma, not a point
        {"\u20AC2.5M", "two point five million euros"},
        {"\u20A91", "one won"},
        {"US$5", "five us dollars"},
        {"$5M", "five million dollars"},
        {"$5 million", "five million dollars"},
        {"$5million", "five million dollars"},
        {"$1M", "one million dollars"},
        {"$2.5b", "two point five billion dollars"},
        {"$3K", "three thousand dollars"},
        {"$.5M", std::nullopt},
        {"$1.2.3 million", "one point two three dollars"},
        {"$15/hr", "fifteen dollars per hour"},
        {"$15 / wk", "fifteen dollars per week"},
        {"$2,000/mo", "two thousand dollars per month"},
        {"$15/h", "fifteen dollars per hour"},
        {"$3/kg", "three dollars per kilogram"},
        {"$3/parsec", std::nullopt},
        {"$15 per hour", std::nullopt},
        {"5$", std::nullopt},
        {"-$5", std::nullopt},
        {"$-5", std::nullopt},
        {"$1 000", std::nullopt},
        {"$1,000.5 million", std::nullopt},
        {"$1,000 million", "one thousand million dollars"},
        {"$", std::nullopt},
        {"$abc", std::nullopt},
        {"$9223372036854775807",
         "nine quintillion two hundred twenty three quadrillion three hundred seventy two trillion thirty six "
         "billion eight hundred fifty four million seven hundred seventy five thousand eight hundred and seven "
         "dollars"},
        {"$9223372036854775808", std::nullopt},
        {"$99999999999999999999 million", std::nullopt},
    };
    expect_table(parse, rows);
}

// Here "and" precedes the last two digits whenever they are not zero and something larger comes
// first, even with no hundreds between: 1050 is "one thousand and fifty". By contrast,
// number_to_words_and says 1005 as "one thousand five".
TEST(MoneyAmountWords, AndBeforeSmallLastGroup) {
    EXPECT_EQ(amount_to_words(0), "zero");
    EXPECT_EQ(amount_to_words(-5), "minus five");
    EXPECT_EQ(amount_to_words(105), "one hundred and five");
    EXPECT_EQ(amount_to_words(1000), "one thousand");
    EXPECT_EQ(amount_to_words(1050), "one thousand and fifty");
    EXPECT_EQ(amount_to_words(2001005), "two million one thousand and five");
    EXPECT_EQ(amount_to_words(1250), "one thousand two hundred and fifty");
    // The magnitude of this value is one more than int64_t can hold, so plain signed negation
    // would overflow. Fourteen characters reach just into "quintillion", which shows both the sign
    // and the top scale.
    EXPECT_EQ(amount_to_words(std::numeric_limits<std::int64_t>::min()).substr(0, 14), "minus nine qui");
}

}  // namespace
}  // namespace textnorm::tn::en::money
