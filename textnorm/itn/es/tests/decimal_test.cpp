/*
 * Covers numbers with a spoken separator or a trailing scale word, first through decimal::parse
 * and then through the helpers for the fraction and the scale. The separator is kept as spoken:
 * "coma" becomes "," and "punto" becomes ".".
 */
#include "textnorm/itn/es/decimal.h"

#include "textnorm/testing/Golden.h"

namespace decimal = textnorm::itn::es::decimal;
using textnorm::test_support::OptionalGolden;

namespace {

// A plain "cinco" is declined because it has neither separator nor scale. Just the last scale word
// stays a word, so "doscientos mil millones" becomes 200 * 1000 = 200000 followed by "millones".
TEST(EsDecimalParse, GoldenTable) {
    const OptionalGolden cases[] = {
        {"tres coma catorce", "3,14"},
        {"uno punto cinco", "1.5"},
        {"punto cinco", ".5"},
        {"dos coma cinco millones", "2,5 millones"},
        {"cinco millones", "5 millones"},
        {"cero coma cinco", "0,5"},
        {"menos dos coma cinco", "-2,5"},
        {"menos punto cinco", "-.5"},
        {"tres coma cero cinco", "3,05"},
        {"tres coma", std::nullopt},
        {"tres coma mil", std::nullopt},
        {"tres coma veintiuna", std::nullopt},
        {"tres coma veintiuno", "3,21"},
        {"un cuatrillón", "1 cuatrillón"},
        {"dos trillones", "2 trillones"},
        {"doscientos mil millones", "200000 millones"},
        {"cinco", std::nullopt},
        {"Tres Coma Catorce", "3,14"},
        {"uno coma ciento veinte", "1,120"},
        {"uno coma treinta y cinco", "1,35"},
        {"uno coma tres cuatro cinco", "1,345"},
        {"uno coma ciento treinta y dos", "1,132"},
        {"hola millones", std::nullopt},
        {"nada coma cinco", std::nullopt},
    };
    textnorm::test_support::expect_table(decimal::parse, cases);
}

// The result is text, not a number, so the zero in "cero cinco" survives and "tres coma cero
// cinco" gives 3,05 rather than 3,5. Single digits are joined, not added: "tres cuatro cinco" is
// 345, not 12. "mil" and empty text give nothing.
TEST(EsDecimalFractionDigits, Groups) {
    EXPECT_EQ(decimal::fraction_digits("cero cinco"), "05");
    EXPECT_EQ(decimal::fraction_digits("catorce"), "14");
    EXPECT_EQ(decimal::fraction_digits("treinta y cinco"), "35");
    EXPECT_EQ(decimal::fraction_digits("ciento veinte"), "120");
    EXPECT_EQ(decimal::fraction_digits("tres cuatro cinco"), "345");
    EXPECT_EQ(decimal::fraction_digits("ciento y dos"), "102");
    EXPECT_EQ(decimal::fraction_digits("ciento cinco"), "105");
    EXPECT_EQ(decimal::fraction_digits(""), std::nullopt);
    EXPECT_EQ(decimal::fraction_digits("mil"), std::nullopt);
}

// Outer spaces are dropped from the number part. Without a scale word the text comes back as it
// was and scale stays empty, which differs from a scale holding an empty string.
TEST(EsDecimalSplitScaleSuffix, SplitsTrailingScale) {
    const auto split = decimal::split_scale_suffix(" cinco millones ");
    EXPECT_EQ(split.text, "cinco");
    EXPECT_EQ(split.scale, "millones");
    const auto none = decimal::split_scale_suffix("cinco");
    EXPECT_EQ(none.text, "cinco");
    EXPECT_FALSE(none.scale.has_value());
    EXPECT_EQ(decimal::TENS_MAP().size(), 7u);
}

}  // namespace
