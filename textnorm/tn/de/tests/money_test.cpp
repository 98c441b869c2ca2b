/*
 * Checks the spoken German that money::parse gives for written euro, dollar, pound and yen
 * amounts. Each test fills a local table of inputs and expected words and hands it with the parser
 * to expect_table; std::nullopt marks input that must give nothing. The tables share no state.
 */
#include "textnorm/tn/de/money.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace textnorm::tn::de {
namespace {

using test_support::OptionalGolden;

TEST(GermanMoney, SignInFrontOrBehind) {
    const OptionalGolden rows[] = {
        {"5 \u20AC", "fünf Euro"},
        {"5\u20AC", "fünf Euro"},
        {"5 EUR", "fünf Euro"},
        {"\u20AC 5", "fünf Euro"},
        {"$1", "ein Dollar"},
        {"\u00A33", "drei Pfund"},
        {"\u00A5100", "einhundert Yen"},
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
    // Decimals are cut to two digits, not rounded: 1,999 gives 99 cents. A single digit counts
    // tens, so 2,5 ends in fifty cents. Zero euros are said only when the cents are zero too.
    const OptionalGolden rows[] = {
        {"\u20AC2,50", "zwei Euro und fünfzig Cent"},
        {"\u20AC2,5", "zwei Euro und fünfzig Cent"},
        {"\u20AC,50", "fünfzig Cent"},
        {"\u20AC0,01", "ein Cent"},
        {"\u20AC0,00", "null Euro"},
        {"\u20AC0", "null Euro"},
        {"\u00A32,01", "zwei Pfund und ein Penny"},
        {"\u00A32,02", "zwei Pfund und zwei Pence"},
        {"\u20AC1,999", "ein Euro und neunundneunzig Cent"},
        {"$2.50", "zwei Dollar und fünfzig Cent"},
        {"\u20AC5.", "fünf Euro"},
        {"\u20AC5..", std::nullopt},
        {"\u20AC5,x", std::nullopt},
    };
    test_support::expect_table(money::parse, rows);
}

TEST(GermanMoney, ThousandsSeparatorsAreNotDecimalMarks) {
    // A full stop groups thousands only before exactly three digits: 1.234 is 1234, but 1.23 and
    // 1.2345 both end in 23 cents.
    const OptionalGolden rows[] = {
        {"\u20AC1.234", "eintausend zweihundertvierunddreißig Euro"},
        {"1.234 \u20AC", "eintausend zweihundertvierunddreißig Euro"},
        {"\u20AC1.234.567", "eine Million zweihundertvierunddreißigtausend fünfhundertsiebenundsechzig Euro"},
        {"\u20AC1.234,56", "eintausend zweihundertvierunddreißig Euro und sechsundfünfzig Cent"},
        {"\u20AC1 234", "eintausend zweihundertvierunddreißig Euro"},
        {"\u20AC1.23", "ein Euro und dreiundzwanzig Cent"},
        {"\u20AC1.2345", "ein Euro und dreiundzwanzig Cent"},
    };
    test_support::expect_table(money::parse, rows);
}

TEST(GermanMoney, ScaleWords) {
    // Before a scale word, decimals follow "Komma" instead of becoming cents, and the whole part
    // is required: ",5 millionen" fails although ",50" alone is fifty cents.
    const OptionalGolden rows[] = {
        {"\u20AC1,5 milliarden", "eins Komma fünf Milliarden Euro"},
        {"\u20AC5millionen", "fünf Millionen Euro"},
        {"$1 million", "eine Million Dollar"},
        {"$1 Million", "eine Million Dollar"},
        {"\u20AC2,5 Millionen", "zwei Komma fünf Millionen Euro"},
        {"\u00A52 tausend", "zwei tausend Yen"},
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
