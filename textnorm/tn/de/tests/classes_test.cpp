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
        {"z.B.", "zum Beispiel"},
        {" Dr. ", "Doktor"},
        {"GmbH", "Gesellschaft mit beschränkter Haftung"},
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
         "neun Trillionen zweihundertdreiundzwanzig Billiarden dreihundertzweiundsiebzig Billionen "
         "sechsunddreißig Milliarden achthundertvierundfünfzig Millionen "
         "siebenhundertfünfundsiebzigtausend achthundertsieben"},
        {"-9223372036854775808",
         "minus neun Trillionen zweihundertdreiundzwanzig Billiarden dreihundertzweiundsiebzig Billionen "
         "sechsunddreißig Milliarden achthundertvierundfünfzig Millionen "
         "siebenhundertfünfundsiebzigtausend achthundertacht"},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"1,5", std::nullopt},
        {"1.234.567", "eine Million zweihundertvierunddreißigtausend fünfhundertsiebenundsechzig"},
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
                        "neunhundertsiebenundsechzigtausend zweihundertfünfundneunzigste"},
        {"4294967296.", std::nullopt},
        {"0.", std::nullopt},
        {"1", std::nullopt},
        {".", std::nullopt},
        {"1a.", std::nullopt},
    };
    test_support::expect_table(ordinal::parse, rows);
}

TEST(GermanOrdinal, AfterAnArticle) {
    const OptionalGolden rows[] = {
        {"am 1.", "am ersten"},
        {"Im 2.", "Im zweiten"},
        {"zum 20.", "zum zwanzigsten"},
        {"den 8.", "den achten"},
        {"der 3.", "der dritte"},
        {"am 1", std::nullopt},
        {"am 0.", std::nullopt},
        {"um 1.", std::nullopt},
        {"1.", std::nullopt},
    };
    test_support::expect_table(ordinal::parse_after_article, rows);
}

TEST(GermanDecimal, CommaAndScaleWord) {
    const OptionalGolden rows[] = {
        {"3,14", "drei Komma eins vier"},
        {"-0,5", "minus null Komma fünf"},
        {",5", "null Komma fünf"},
        {"1,5 millionen", "eins Komma fünf millionen"},
        {"1,5milliarden", "eins Komma fünf milliarden"},
        {"2,25 tausend", "zwei Komma zwei fünf tausend"},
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
        {"1 km", "ein Kilometer"},
        {"2 km", "zwei Kilometer"},
        {"5km", "fünf Kilometer"},
        {"1 mi", "eine Meile"},
        {"3 mi", "drei Meilen"},
        {"-1 kg", "minus ein Kilogramm"},
        {"2,5 kg", "zwei Komma fünf Kilogramm"},
        {"1,5 mi", "eins Komma fünf Meilen"},
        {"1.5 km", "eins Komma fünf Kilometer"},
        {"5 m", "fünf Meter"},
        {"5 m/s", "fünf Meter pro Sekunde"},
        {"100 km/h", "einhundert Kilometer pro Stunde"},
        {"50%", "fünfzig Prozent"},
        {"20 \u00B0C", "zwanzig Grad Celsius"},
        {"1 000 m", "eintausend Meter"},
        // A full stop between groups of three digits separates thousands.
        {"1.000 km", "eintausend Kilometer"},
        {"12.345.678 t", "zwölf Millionen dreihundertfünfundvierzigtausend sechshundertachtundsiebzig Tonnen"},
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
        {"info.team@firma.de", "i n f o Punkt t e a m at f i r m a Punkt d e"},
        {"https://www.example.de", "h t t p s Doppelpunkt Schrägstrich Schrägstrich w w w Punkt e x a m p l e "
                                   "Punkt d e"},
        {"HTTP://A1.de/x_y", "h t t p Doppelpunkt Schrägstrich Schrägstrich a eins Punkt d e Schrägstrich x "
                             "Unterstrich y"},
        {"www.a-b.de", "w w w Punkt a Bindestrich b Punkt d e"},
        {"https://", "h t t p s Doppelpunkt Schrägstrich Schrägstrich"},
        {"example.de", std::nullopt},
        {"a@b@c", std::nullopt},
        {"@b.de", std::nullopt},
        {"www.", std::nullopt},
        {"www.a b.de", std::nullopt},
        {"", std::nullopt},
        // Labels that spell to nothing keep single spaces; a side of the "@"
        // with nothing to say is no address.
        {"a..b@c.de", "a Punkt Punkt b at c Punkt d e"},
        {"www.ä", "w w w Punkt"},
        {"http://ä", "h t t p Doppelpunkt Schrägstrich Schrägstrich"},
        {"ä@firma.de", std::nullopt},
        {"x@ä", std::nullopt},
    };
    test_support::expect_table(electronic::parse, rows);
    EXPECT_EQ(electronic::speak_host(".a."), "Punkt a Punkt");
}

}  // namespace
}  // namespace textnorm::tn::de
