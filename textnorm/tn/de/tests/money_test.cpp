#include "textnorm/tn/de/money.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace textnorm::tn::de {
namespace {

using test_support::OptionalGolden;

TEST(GermanMoney, SignInFrontOrBehind) {
    const OptionalGolden rows[] = {
        {"5 \u20AC", "fuenf euro"},
        {"5\u20AC", "fuenf euro"},
        {"5 EUR", "fuenf euro"},
        {"\u20AC 5", "fuenf euro"},
        {"$1", "ein dollar"},
        {"\u00A33", "drei pfund"},
        {"\u00A5100", "einhundert yen"},
        {"5 Euro", std::nullopt},
        {"5 eur", std::nullopt},
        {"$", std::nullopt},
        {"\u20AC", std::nullopt},
        {"$abc", std::nullopt},
        {"\u20AC-5", std::nullopt},
        {"\u00A512345678901234567890", std::nullopt},
        {"#5", std::nullopt},
    };
    test_support::expect_table(money::parse, rows);
}

TEST(GermanMoney, MinorUnits) {
    const OptionalGolden rows[] = {
        {"\u20AC2,50", "zwei euro und fuenfzig cent"},
        {"\u20AC2,5", "zwei euro und fuenfzig cent"},
        {"\u20AC,50", "fuenfzig cent"},
        {"\u20AC0,01", "eins cent"},
        {"\u20AC0,00", "null euro"},
        {"\u20AC0", "null euro"},
        {"\u00A32,01", "zwei pfund und eins penny"},
        {"\u00A32,02", "zwei pfund und zwei pence"},
        {"\u20AC1,999", "ein euro und neunundneunzig cent"},
        {"$2.50", "zwei dollar und fuenfzig cent"},
        {"\u20AC5.", "fuenf euro"},
        {"\u20AC5..", std::nullopt},
        {"\u20AC5,x", std::nullopt},
    };
    test_support::expect_table(money::parse, rows);
}

TEST(GermanMoney, ThousandsSeparatorsAreNotDecimalMarks) {
    const OptionalGolden rows[] = {
        {"\u20AC1.234", "eintausend zweihundertvierunddreissig euro"},
        {"1.234 \u20AC", "eintausend zweihundertvierunddreissig euro"},
        {"\u20AC1.234.567", "eine million zweihundertvierunddreissigtausend fuenfhundertsiebenundsechzig euro"},
        {"\u20AC1.234,56", "eintausend zweihundertvierunddreissig euro und sechsundfuenfzig cent"},
        {"\u20AC1 234", "eintausend zweihundertvierunddreissig euro"},
        {"\u20AC1.23", "ein euro und dreiundzwanzig cent"},
        {"\u20AC1.2345", "ein euro und dreiundzwanzig cent"},
    };
    test_support::expect_table(money::parse, rows);
}

TEST(GermanMoney, ScaleWords) {
    const OptionalGolden rows[] = {
        {"\u20AC1,5 milliarden", "eins komma fuenf milliarden euro"},
        {"\u20AC5millionen", "fuenf millionen euro"},
        {"$1 million", "eins million dollar"},
        {"\u00A52 tausend", "zwei tausend yen"},
        {"\u20AC5 millionen.", std::nullopt},
        {"\u20AC1.234,5 millionen", std::nullopt},
        {"\u20AC1 234,5 millionen", std::nullopt},
        {"\u20AC,5 millionen", std::nullopt},
        {"\u20AC9223372036854775808 millionen", std::nullopt},
    };
    test_support::expect_table(money::parse, rows);
}

}  // namespace
}  // namespace textnorm::tn::de
