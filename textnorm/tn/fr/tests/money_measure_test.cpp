/*
 * Checks the French money and measure readers. Tables of input and expected words cover the two
 * parse functions, with nullopt for refused text, and direct calls cover amount_to_words,
 * parse_amount and the helpers that match units. Several rows turn on whether a comma or point
 * groups thousands or marks decimals.
 */
#include "textnorm/tn/fr/measure.h"
#include "textnorm/tn/fr/money.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;
namespace fr = textnorm::tn::fr;

// Zero units vanish when there are cents, so "€0,50" is just "cinquante centimes", but "€0" keeps
// its "zero". "£1" takes "une" while "£21" keeps "un". Round millions bring in "de", whether
// written in digits or with a scale word. A scale word works after a leading sign, yet "5 millions
// €" is refused. The last number is one above the signed 64-bit maximum.
TEST(FrMoney, ReadsAmounts) {
    const OptionalGolden rows[] = {
        {"12,50 €", "douze euros et cinquante centimes"},
        {"€12,50", "douze euros et cinquante centimes"},
        {"12,50 EUR", "douze euros et cinquante centimes"},
        {"12,50€", "douze euros et cinquante centimes"},
        {"$1", "un dollar"},
        {"$21", "vingt et un dollars"},
        {"£1", "une livre"},
        {"£21", "vingt et un livres"},
        {"£2,01", "deux livres et un penny"},
        {"¥2", "deux yens"},
        {"€0,50", "cinquante centimes"},
        {"€0,01", "un centime"},
        {"€0", "zero euros"},
        {"$1,5", "un dollar et cinquante cents"},
        {"$1.", "un dollar"},
        {"€1 000", "mille euros"},
        {"€1 000,50", "mille euros et cinquante centimes"},
        {"$2,5 millions", "deux virgule cinq millions de dollars"},
        {"€3 milliards", "trois milliards d'euros"},
        {"$2,5millions", "deux virgule cinq millions de dollars"},
        {"5 $", "cinq dollars"},
        {"5 000 000 $", "cinq millions de dollars"},
        {"30 £", "trente livres"},
        {"200 ¥", "deux cents yens"},
        {"12 USD", "douze dollars"},
        {"5 millions €", std::nullopt},
        {"$", std::nullopt},
        {"€abc", std::nullopt},
        {"$9223372036854775808", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(fr::money::parse, rows);
}

// A grouping mark is never read as a decimal mark, and no cents are cut off.
TEST(FrMoney, KeepsTheValueOfTheAmount) {
    // Three digits after a lone mark are read as thousands, so "€1,500" is 1500. In "€0,500" the
    // zero can't open a group, so the digits are a fraction worth 50 cents. In "€1.000,500" the
    // point already groups, which leaves the comma as the decimal mark. "€1.000,999" is refused,
    // because 99.9 cents can't be spoken without losing value.
    const OptionalGolden rows[] = {
        {"$1,000", "mille dollars"},
        {"€1.234", "mille deux cent trente-quatre euros"},
        {"$1,000,000", "un million de dollars"},
        {"$1,000.50", "mille dollars et cinquante cents"},
        {"€1.000,50", "mille euros et cinquante centimes"},
        {"$1,000 millions", "mille millions de dollars"},
        {"$1,000,000 millions", "un million millions de dollars"},
        {"€0,500", "cinquante centimes"},
        {"€1,500", "mille cinq cent euros"},
        {"€12,500", "douze mille cinq cent euros"},
        {"€1.000,500", "mille euros et cinquante centimes"},
        {"€1,999", "mille neuf cent quatre-vingt-dix-neuf euros"},
        {"€1.000,999", std::nullopt},
        {"$1.000.000,5,5", std::nullopt},
    };
    expect_table(fr::money::parse, rows);
}

TEST(FrMoney, AmountWords) {
    // One unit and one cent together: the gender flag changes the article of the unit, not that of
    // the penny.
    EXPECT_EQ(fr::money::amount_to_words(1, 1, fr::money::POUND), "une livre et un penny");
    EXPECT_EQ(fr::money::amount_to_words(0, 0, fr::money::YEN), "zero yens");
    EXPECT_EQ(fr::money::amount_to_words(2, 2, fr::money::YEN), "deux yens et deux sen");
    // Here the amount comes without its sign, and an empty one gives nullopt rather than zero.
    EXPECT_EQ(fr::money::parse_amount("", fr::money::EURO), std::nullopt);
    EXPECT_EQ(fr::money::parse_amount("1.000,50", fr::money::EURO), "mille euros et cinquante centimes");
}

// The singular needs a whole 1 or -1: "1,0 kg" and "0 kg" take the plural. Both "1,000 km" and "1
// 000 km" are a thousand, while the comma in "1.000,5 km" marks a decimal. "5m" is refused though
// "5km" is read, so the bare "m" must stand apart from its number. A unit without a number is no
// quantity.
TEST(FrMeasure, ReadsQuantities) {
    const OptionalGolden rows[] = {
        {"5 km", "cinq kilometres"},
        {"1 km", "un kilometre"},
        {"5km", "cinq kilometres"},
        {"2,5 kg", "deux virgule cinq kilogrammes"},
        {"2.5 kg", "deux virgule cinq kilogrammes"},
        {"1,0 kg", "un virgule zero kilogrammes"},
        {"1 kg", "un kilogramme"},
        {"-1 kg", "moins un kilogramme"},
        {"0 kg", "zero kilogrammes"},
        {"-2,5 °C", "moins deux virgule cinq degres celsius"},
        {"5 m", "cinq metres"},
        {"25°C", "vingt-cinq degres celsius"},
        {"100%", "cent pour cent"},
        {"1 000 km", "mille kilometres"},
        {"1,000 km", "mille kilometres"},
        {"1.000,5 km", "mille virgule cinq kilometres"},
        {"90 km/h", "quatre-vingt-dix kilometres par heure"},
        {"5 kHz", "cinq kilohertz"},
        {"3 min", "trois minutes"},
        {"-9223372036854775808 m", "moins neuf trillions deux cent vingt-trois billiards trois cent soixante-douze "
                                   "billions trente-six milliards huit cent cinquante-quatre millions sept cent "
                                   "soixante-quinze mille huit cent huit metres"},
        {"9223372036854775808 m", std::nullopt},
        {"5m", std::nullopt},
        {"km", std::nullopt},
        {"abc km", std::nullopt},
        {"5 kmh", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(fr::measure::parse, rows);
}

// A match must not begin inside a longer unit: "5 kHz" does not end with "Hz", nor "5 km" with
// "m". ends_with_unit accepts "km" on its own, even though parse refuses it, because it looks only
// at the unit and not for a number.
TEST(FrMeasure, UnitBoundary) {
    EXPECT_TRUE(fr::measure::ends_with_unit("5 m", "m"));
    EXPECT_FALSE(fr::measure::ends_with_unit("5m", "m"));
    EXPECT_TRUE(fr::measure::ends_with_unit("5km", "km"));
    EXPECT_TRUE(fr::measure::ends_with_unit("km", "km"));
    EXPECT_TRUE(fr::measure::ends_with_unit("5 kHz", "kHz"));
    EXPECT_FALSE(fr::measure::ends_with_unit("5 kHz", "Hz"));
    EXPECT_FALSE(fr::measure::ends_with_unit("5 km", "m"));
    // Longest key first: "km/h" is tried before "h".
    const auto candidates = fr::measure::unit_candidates("5 km/h");
    // Stops the test here if the list is empty, since front() would then be undefined.
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.front()->symbol, "km/h");
}

}  // namespace
