#include "textnorm/tn/de/cardinal.h"
#include "textnorm/tn/de/decimal.h"
#include "textnorm/tn/de/electronic.h"
#include "textnorm/tn/de/measure.h"
#include "textnorm/tn/de/ordinal.h"
#include "textnorm/tn/de/whitelist.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace textnorm::tn::de {
namespace {

using test_support::OptionalGolden;

TEST(GermanWhitelist, ExactKeysOnly) {
    const OptionalGolden rows[] = {
        {"z.B.", "zum beispiel"},
        {" Dr. ", "doktor"},
        {"GmbH", "gesellschaft mit beschraenkter haftung"},
        {"Z.B.", std::nullopt},
        {"dr.", std::nullopt},
        {"", std::nullopt},
    };
    test_support::expect_table(whitelist::parse, rows);
}

TEST(GermanCardinal, ReadsGroupedWholeNumbers) {
    const OptionalGolden rows[] = {
        {"1 000", "eintausend"},
        {"1.000", "eintausend"},
        {"1\u00A0000", "eintausend"},
        {"-3", "minus drei"},
        {"-0", "minus null"},
        {"9223372036854775807",
         "neun trillionen zweihundertdreiundzwanzig billiarden dreihundertzweiundsiebzig billionen "
         "sechsunddreissig milliarden achthundertvierundfuenfzig millionen "
         "siebenhundertfuenfundsiebzigtausend achthundertsieben"},
        {"-9223372036854775808",
         "minus neun trillionen zweihundertdreiundzwanzig billiarden dreihundertzweiundsiebzig billionen "
         "sechsunddreissig milliarden achthundertvierundfuenfzig millionen "
         "siebenhundertfuenfundsiebzigtausend achthundertacht"},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"1,5", std::nullopt},
        {"1.234.567", "eine million zweihundertvierunddreissigtausend fuenfhundertsiebenundsechzig"},
        // A full stop not followed by exactly three digits is a decimal point.
        {"1.5", std::nullopt},
        {"1.2345", std::nullopt},
        {"12 34", std::nullopt},
        {"1\u202F000", std::nullopt},
        {"-", std::nullopt},
        {"5 millionen", std::nullopt},
    };
    test_support::expect_table(cardinal::parse, rows);
}

TEST(GermanOrdinal, DigitsWithFullStop) {
    const OptionalGolden rows[] = {
        {"1.", "erste"},
        {"8.", "achte"},
        {"9.", "neunte"},
        {"19.", "neunzehnte"},
        {"20.", "zwanzigste"},
        {"100.", "einhundertste"},
        {"1000000.", "eine millionste"},
        {"4294967295.", "vier milliarden zweihundertvierundneunzig millionen "
                        "neunhundertsiebenundsechzigtausend zweihundertfuenfundneunzigste"},
        {"4294967296.", std::nullopt},
        {"0.", std::nullopt},
        {"1", std::nullopt},
        {".", std::nullopt},
        {"1a.", std::nullopt},
    };
    test_support::expect_table(ordinal::parse, rows);
}

TEST(GermanDecimal, CommaAndScaleWord) {
    const OptionalGolden rows[] = {
        {"3,14", "drei komma eins vier"},
        {"-0,5", "minus null komma fuenf"},
        {",5", "null komma fuenf"},
        {"1,5 millionen", "eins komma fuenf millionen"},
        {"1,5milliarden", "eins komma fuenf milliarden"},
        {"2,25 tausend", "zwei komma zwei fuenf tausend"},
        {"1.000,5", std::nullopt},
        {"5 millionen", std::nullopt},
        {"1,2,3", std::nullopt},
        {"3,", std::nullopt},
        {"3", std::nullopt},
        {"millionen", std::nullopt},
        {"9223372036854775808,1", std::nullopt},
    };
    test_support::expect_table(decimal::parse, rows);
}

TEST(GermanMeasure, NumberAndUnit) {
    const OptionalGolden rows[] = {
        {"1 km", "ein kilometer"},
        {"2 km", "zwei kilometer"},
        {"5km", "fuenf kilometer"},
        {"1 mi", "ein meile"},
        {"3 mi", "drei meilen"},
        {"-1 kg", "minus ein kilogramm"},
        {"2,5 kg", "zwei komma fuenf kilogramm"},
        {"1,5 mi", "eins komma fuenf meilen"},
        {"1.5 km", "eins komma fuenf kilometer"},
        {"5 m", "fuenf meter"},
        {"5 m/s", "fuenf meter pro sekunde"},
        {"100 km/h", "einhundert kilometer pro stunde"},
        {"50%", "fuenfzig prozent"},
        {"20 \u00B0C", "zwanzig grad celsius"},
        {"1 000 m", "eintausend meter"},
        // A full stop between groups of three digits separates thousands.
        {"1.000 km", "eintausend kilometer"},
        {"12.345.678 t", "zwoelf millionen dreihundertfuenfundvierzigtausend sechshundertachtundsiebzig tonnen"},
        {"5m", std::nullopt},
        {"km", std::nullopt},
        {"5 ms", std::nullopt},
        {"1.234,5 kg", std::nullopt},
        {"9223372036854775808 m", std::nullopt},
    };
    test_support::expect_table(measure::parse, rows);
}

TEST(GermanMeasure, UnitBoundary) {
    EXPECT_TRUE(measure::unit_matches("5 m", "m"));
    EXPECT_FALSE(measure::unit_matches("5m", "m"));
    EXPECT_TRUE(measure::unit_matches("5km", "km"));
    EXPECT_TRUE(measure::unit_matches("km", "km"));
    EXPECT_FALSE(measure::unit_matches("5 m/s", "s"));
    EXPECT_FALSE(measure::unit_matches("xkm", "km"));
    EXPECT_FALSE(measure::unit_matches("m", "km"));
    EXPECT_EQ(measure::UNITS.size(), 35U);
}

TEST(GermanElectronic, AddressesAndUrls) {
    const OptionalGolden rows[] = {
        {"info.team@firma.de", "i n f o punkt t e a m at f i r m a punkt d e"},
        {"https://www.example.de", "h t t p s doppelpunkt schraegstrich schraegstrich w w w punkt e x a m p l e "
                                   "punkt d e"},
        {"HTTP://A1.de/x_y", "h t t p doppelpunkt schraegstrich schraegstrich a eins punkt d e schraegstrich x "
                             "unterstrich y"},
        {"www.a-b.de", "w w w punkt a bindestrich b punkt d e"},
        {"https://", "h t t p s doppelpunkt schraegstrich schraegstrich"},
        {"example.de", std::nullopt},
        {"a@b@c", std::nullopt},
        {"@b.de", std::nullopt},
        {"www.", std::nullopt},
        {"www.a b.de", std::nullopt},
        {"", std::nullopt},
        // Labels that spell to nothing keep single spaces; a side of the "@"
        // with nothing to say is no address.
        {"a..b@c.de", "a punkt punkt b at c punkt d e"},
        {"www.ä", "w w w punkt"},
        {"http://ä", "h t t p doppelpunkt schraegstrich schraegstrich"},
        {"ä@firma.de", std::nullopt},
        {"x@ä", std::nullopt},
    };
    test_support::expect_table(electronic::parse, rows);
    EXPECT_EQ(electronic::speak_host(".a."), "punkt a punkt");
}

}  // namespace
}  // namespace textnorm::tn::de
