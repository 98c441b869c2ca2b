/*
 * Checks the Hindi money and measure parsers, both of which read a number and attach a currency or
 * unit to it. Tables pair spans with expected words or with nullopt, and direct calls cover
 * amount_to_words, parse_amount and ends_with_unit. Many rows sit where a reading could change the
 * value: ambiguous commas and full stops, long fractions, and amounts too large for number words.
 */
#include "textnorm/tn/hi/measure.h"
#include "textnorm/tn/hi/money.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;
namespace hi = textnorm::tn::hi;

// The fraction is counted in hundredths, so ".5" is 50 and gives "pachaas paise". A zero major
// part is left out when there is a minor part, as in "₹0.01". With a scale word the fraction is
// read after "dashmlav" instead.
TEST(HiMoney, ReadsAmounts) {
    const OptionalGolden rows[] = {
        {"₹5", "paanch rupaye"},
        {"₹1", "ek rupaya"},
        {"Rs. 10.50", "das rupaye aur pachaas paise"},
        {"Rs10.5", "das rupaye aur pachaas paise"},
        {"₹0.01", "ek paisa"},
        {"₹0", "shunya rupaye"},
        {"₹5.", "paanch rupaye"},
        {"100 INR", "ek sau rupaye"},
        {"5 ₹", "paanch rupaye"},
        {"5 EUR", "paanch euro"},
        {"₹1,00,000", "ek lakh rupaye"},
        {"$1,000", "ek hazaar dollar"},
        {"€2.50", "do euro aur pachaas cents"},
        {"£1.01", "ek pound aur ek penny"},
        {"¥3", "teen yen"},
        {"₹5 crore", "paanch crore rupaye"},
        {"₹2.5 lakh", "do dashmlav paanch lakh rupaye"},
        {"$10 hazaar", "das hazaar dollar"},
        {"₹5.500", "paanch rupaye aur pachaas paise"},
        {"Rs", std::nullopt},
        {"Rs.", std::nullopt},
        {"5 $", std::nullopt},
        {"₹", std::nullopt},
        {"₹abc", std::nullopt},
        {"₹9223372036854775808", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(hi::money::parse, rows);
}

// No digits of an amount are cut off and no scale word is lost.
TEST(HiMoney, KeepsTheValueOfTheAmount) {
    // A third decimal is accepted when it is zero, as in "₹5.500" above, but 5.999 would lose a 9.
    // Repeated full stops separate thousands, so 1.000.000 is ten lakh, said before "crore".
    const OptionalGolden rows[] = {
        {"₹5.999", std::nullopt},
        {"₹1.000.000 crore", "das lakh crore rupaye"},
    };
    expect_table(hi::money::parse, rows);
    EXPECT_EQ(hi::money::amount_to_words(1, 1, hi::money::RUPEE), "ek rupaya aur ek paisa");
    // With both parts zero the major unit is still said, so the result is not empty.
    EXPECT_EQ(hi::money::amount_to_words(0, 0, hi::money::DOLLAR), "shunya dollar");
    EXPECT_EQ(hi::money::parse_amount("1,00,000.5", hi::money::RUPEE), "ek lakh rupaye aur pachaas paise");
    EXPECT_EQ(hi::money::parse_amount("", hi::money::RUPEE), std::nullopt);
}

TEST(HiMeasure, ReadsQuantities) {
    // A comma is a decimal mark in "2,5" and "0,500" but a separator in "1,000" and "1,00,000".
    // The singular "ghanta" goes with 1 and -1, while 0 takes the plural. Leading zeros do not
    // count towards the length that forces digit-by-digit reading: 123456789012345678 has 18
    // digits and is spelled, but 0012345678901234567 has 17 significant ones and is said as a
    // number.
    const OptionalGolden rows[] = {
        {"5 km", "paanch kilometre"},
        {"2.5 kg", "do dashmlav paanch kilogram"},
        {"2,5 kg", "do dashmlav paanch kilogram"},
        {"-3 °C", "rhin teen digri selsiyas"},
        {"50%", "pachaas pratishat"},
        {"1 h", "ek ghanta"},
        {"2 h", "do ghante"},
        {"-1 hr", "rhin ek ghanta"},
        {"0 h", "shunya ghante"},
        {"60 km/h", "saath kilometre prati ghanta"},
        {"1,000 km", "ek hazaar kilometre"},
        {"1,00,000 km", "ek lakh kilometre"},
        {"0,500 kg", "shunya dashmlav paanch shunya shunya kilogram"},
        {"5m", std::nullopt},
        {"5 m", "paanch metre"},
        {"km", std::nullopt},
        {"5 kmh", std::nullopt},
        // Past the number words the amount is said digit by digit, the unit still spoken.
        {"9223372036854775808 m", "nau do do teen teen saat do shunya teen chhah aath paanch chaar saat saat paanch aath shunya aath metre"},
        {"150025050250505000000.5 km", "ek paanch shunya shunya do paanch shunya paanch shunya do paanch shunya paanch shunya paanch shunya shunya shunya shunya shunya shunya dashmlav paanch kilometre"},
        {"-150025050250505000000,25 kg", "rhin ek paanch shunya shunya do paanch shunya paanch shunya do paanch shunya paanch shunya paanch shunya shunya shunya shunya shunya shunya dashmlav do paanch kilogram"},
        {"123456789012345678 km", "ek do teen chaar paanch chhah saat aath nau shunya ek do teen chaar paanch chhah saat aath kilometre"},
        {"0012345678901234567 km", "baarah sau chautees sau chhappan kharab athahattar arab nabbe crore baarah lakh chautees hazaar paanch sau sarsath kilometre"},
        {"15002505025050.5 km", "ek sau pachaas kharab do arab pachaas crore pachaas lakh pachchees hazaar pachaas dashmlav paanch kilometre"},
        {"150025050250505000000. km", std::nullopt},
        {"150025050250505000000.5.5 km", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(hi::measure::parse, rows);
    // A one-letter unit needs a space before it; a longer key may follow a digit directly, but not
    // another letter, so "5 MHz" does not end with the unit "Hz".
    EXPECT_TRUE(hi::measure::ends_with_unit("5 h", "h"));
    EXPECT_FALSE(hi::measure::ends_with_unit("5h", "h"));
    EXPECT_TRUE(hi::measure::ends_with_unit("5°F", "°F"));
    EXPECT_FALSE(hi::measure::ends_with_unit("5 MHz", "Hz"));
}

}  // namespace
