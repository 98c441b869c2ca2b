/*
 * Covers the reading of telephone numbers in two stages: the shared splitter that cuts text into
 * digit groups, and the German parser that says the groups digit by digit with a comma between
 * them. The splitter takes loose text, whereas the parser also judges whether the whole span looks
 * like a telephone number.
 */
#include "textnorm/tn/de/telephone.h"

#include "textnorm/tn/telephone_groups.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace textnorm::tn::de {
namespace {

using test_support::OptionalGolden;

TEST(DigitGroups, SeparatorsCloseGroupsAndPlusDoesNot) {
    using Groups = std::vector<std::string>;
    // The parentheses around Groups{...} keep the macro from splitting its arguments at the inner
    // comma. Neighbouring separators yield no empty group.
    EXPECT_EQ(tn::telephone::split_digit_groups("030 - 1234567"), (Groups{"030", "1234567"}));
    EXPECT_EQ(tn::telephone::split_digit_groups("12+34 567"), (Groups{"1234", "567"}));
    EXPECT_EQ(tn::telephone::split_digit_groups("(0)30.1"), (Groups{"0", "30", "1"}));
    EXPECT_TRUE(tn::telephone::split_digit_groups(" -() ").empty());
}

TEST(GermanTelephone, GroupsSaidDigitByDigit) {
    // Digit count and grouping both matter: seven digits in two groups pass, but six in three
    // groups or seven in one do not. A plus is spoken only in front; inside "12+34" it vanishes
    // and the digits join.
    const OptionalGolden rows[] = {
        {"030 1234567", "null drei null, eins zwei drei vier fünf sechs sieben"},
        {"+49 (0)30-123 45", "plus vier neun, null, drei null, eins zwei drei, vier fünf"},
        {"+ 49 30 1234567", "plus vier neun, drei null, eins zwei drei vier fünf sechs sieben"},
        {"(030) 1234567", "null drei null, eins zwei drei vier fünf sechs sieben"},
        {"12+34 567", "eins zwei drei vier, fünf sechs sieben"},
        {"030 - 1234567", "null drei null, eins zwei drei vier fünf sechs sieben"},
        {"123-4567", "eins zwei drei, vier fünf sechs sieben"},
        {"0.30.12.34.56", "null, drei null, eins zwei, drei vier, fünf sechs"},
        // Full stops before groups of three group thousands: a number, not a telephone.
        {"1.500.000", std::nullopt},
        {"12.345.678", std::nullopt},
        {"12-34-56", std::nullopt},
        {"1234567", std::nullopt},
        {"123 4567-", std::nullopt},
        {"1234567+", std::nullopt},
        {"123\u00A04567", std::nullopt},
        {"123\t4567", std::nullopt},
        {"030/1234567", std::nullopt},
        {"030 123456a7", std::nullopt},
        {". 030 1234567", std::nullopt},
        {"-030 1234567", std::nullopt},
        {") 030 1234567", std::nullopt},
        {"", std::nullopt},
    };
    test_support::expect_table(telephone::parse, rows);
}

TEST(GermanTelephone, DigitWordsAreTheGermanDigits) {
    const std::vector<std::string_view> expected{"null", "fünf", "neun"};
    // Grouping is lost here: the space and hyphen leave no trace in the flat list.
    EXPECT_EQ(telephone::digit_words("0 5-9"), expected);
}

}  // namespace
}  // namespace textnorm::tn::de
