/*
 * Checks the French readers for ordinals, decimals, telephone numbers and cardinals. Most cases
 * are rows of input and expected words, run through expect_table, with nullopt for text the reader
 * must refuse. A few direct checks cover helper functions and the lowest 64-bit value.
 */
#include "textnorm/tn/fr/cardinal.h"
#include "textnorm/tn/fr/decimal.h"
#include "textnorm/tn/fr/number_words.h"
#include "textnorm/tn/fr/ordinal.h"
#include "textnorm/tn/fr/telephone.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;
namespace fr = textnorm::tn::fr;

// The rows with 1 show that the ending sets only the gender, even for odd pairs such as "1nde".
// Those for 5, 9, 25 and 29 cover the respelled stems of "cinq" and "neuf". Among the refusals are
// an ending with no number, zero, a sign, an inner blank, capitals, and a value one above the
// signed 64-bit maximum.
TEST(FrOrdinal, ReadsSuffixes) {
    const OptionalGolden rows[] = {
        {"1er", "premier"},
        {"1e", "premier"},
        {"1eme", "premier"},
        {"1ieme", "premier"},
        {"1re", "premiere"},
        {"1ere", "premiere"},
        {"1nde", "premiere"},
        {"2nd", "second"},
        {"2nde", "seconde"},
        {"2e", "deuxieme"},
        {"2eme", "deuxieme"},
        {"22nd", "vingt-deuxieme"},
        {"3e", "troisieme"},
        {"4e", "quatrieme"},
        {"5e", "cinquieme"},
        {"9e", "neuvieme"},
        {"11e", "onzieme"},
        {"21e", "vingt et unieme"},
        {"25e", "vingt-cinquieme"},
        {"29e", "vingt-neuvieme"},
        {"80e", "quatre-vingtsieme"},
        {" 100e ", "centieme"},
        {"9223372036854775807e", "neuf trillions deux cent vingt-trois billiards trois cent soixante-douze "
                                 "billions trente-six milliards huit cent cinquante-quatre millions sept cent "
                                 "soixante-quinze mille huit cent septieme"},
        {"9223372036854775808e", std::nullopt},
        {"e", std::nullopt},
        {"er", std::nullopt},
        {"re", std::nullopt},
        {"nde", std::nullopt},
        {"0e", std::nullopt},
        {"00er", std::nullopt},
        {"-1er", std::nullopt},
        {"1 er", std::nullopt},
        {"1,5e", std::nullopt},
        {"1ER", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(fr::ordinal::parse, rows);
}

// A decimal needs a mark with digits after it, so "3" and "3," are refused, while ",5" gets a
// spoken zero in front. The scale word may touch the number. Grouping is not accepted here:
// "1.000,5" fails, although the money reader takes that form. The integer part may go down to the
// signed 64-bit minimum, whose magnitude is refused without the minus.
TEST(FrDecimal, ReadsCommaOrPoint) {
    const OptionalGolden rows[] = {
        {"3,14", "trois virgule un quatre"},
        {"3.14", "trois virgule un quatre"},
        {"-0,5", "moins zero virgule cinq"},
        {",5", "zero virgule cinq"},
        {"1,5 million", "un virgule cinq million"},
        {"2,5 milliards", "deux virgule cinq milliards"},
        {"2,5millions", "deux virgule cinq millions"},
        {"-9223372036854775808,5", "moins neuf trillions deux cent vingt-trois billiards trois cent soixante-douze "
                                   "billions trente-six milliards huit cent cinquante-quatre millions sept cent "
                                   "soixante-quinze mille huit cent huit virgule cinq"},
        {"9223372036854775808,5", std::nullopt},
        {"1.000,5", std::nullopt},
        {"3,", std::nullopt},
        {"3", std::nullopt},
        {"1,2,3", std::nullopt},
        {"million", std::nullopt},
        {"a,5", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(fr::decimal::parse, rows);
}

// The digits must come in groups, so "0612345678" is refused, and six digits are too few even when
// grouped. A "+" is spoken only at the start; between "23" and "45" it is silent and brings no
// comma either. Stray marks before the number, or a full stop after it, also make it fail.
TEST(FrTelephone, SpeaksDigitGroups) {
    const OptionalGolden rows[] = {
        {"+33 6 12 34 56 78", "plus trois trois, six, un deux, trois quatre, cinq six, sept huit"},
        {"01.23.45.67.89", "zero un, deux trois, quatre cinq, six sept, huit neuf"},
        {"(01) 23 45 67 89", "zero un, deux trois, quatre cinq, six sept, huit neuf"},
        {"01-23+45 67", "zero un, deux trois quatre cinq, six sept"},
        {"0612345678", std::nullopt},
        {"+33612345678", std::nullopt},
        {"06 12 34", std::nullopt},
        {"06 12 34 56 7a", std::nullopt},
        {"06 12 34 56 78.", std::nullopt},
        {". 01 23 45 67 89", std::nullopt},
        {"-01 23 45 67 89", std::nullopt},
        {")01 23 45 67 89", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(fr::telephone::parse, rows);
    // Brackets, hyphens and full stops all separate groups here, and the leading "+" is left out
    // of them.
    EXPECT_EQ(fr::telephone::digit_groups("+33 (0)1-2.3"), (std::vector<std::string>{"33", "0", "1", "2", "3"}));
    EXPECT_EQ(fr::telephone::digit_words("07").size(), 2u);
}

// A point or blank groups thousands only when three digits follow: "1.234" is 1234, while "12 34"
// is refused.
TEST(FrCardinal, ReadsGroupedIntegers) {
    const OptionalGolden rows[] = {
        {"1 234", "mille deux cent trente-quatre"},
        {"1.234", "mille deux cent trente-quatre"},
        {"-71", "moins soixante et onze"},
        {"0", "zero"},
        {"12 34", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},  // a decimal point: not fifteen
        {"1 234.5", std::nullopt},
    };
    expect_table(fr::cardinal::parse, rows);
    // This comparison alone would still pass if both functions were wrong in the same way, so the
    // next line also pins the opening words.
    EXPECT_EQ(fr::cardinal::parse("-9223372036854775808"), fr::number_to_words(INT64_MIN));
    EXPECT_TRUE(fr::cardinal::parse("-9223372036854775808")->starts_with("moins neuf trillions"));
}

}  // namespace
