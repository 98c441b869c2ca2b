/*
 * Checks four Hindi parsers against tables that pair an input span with its expected words, or
 * with nullopt where the parser must refuse it. Each test hands its rows and one parser to
 * expect_table. The refusals fix which marks, letter cases and value ranges a class leaves
 * unconverted.
 */
#include "textnorm/tn/hi/cardinal.h"
#include "textnorm/tn/hi/decimal.h"
#include "textnorm/tn/hi/ordinal.h"
#include "textnorm/tn/hi/whitelist.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;
namespace hi = textnorm::tn::hi;

TEST(HiWhitelist, ExactKeys) {
    const OptionalGolden rows[] = {
        {"Dr.", "daaktor"}, {" Rs ", "rupaye"}, {"Smt.", "shreemati"}, {"dr.", std::nullopt}, {"Dr. X", std::nullopt},
    };
    expect_table(hi::whitelist::parse, rows);
}

// The suffix need not agree with the number, so "1th" reads like "1st", but it must be lower case.
// The long row is one above the largest signed 64-bit value and is refused rather than wrapped.
TEST(HiOrdinal, ReadsSuffixes) {
    const OptionalGolden rows[] = {
        {"1st", "pehla"},
        {"2nd", "doosra"},
        {"1th", "pehla"},
        {"5vaan", "paanchvaan"},
        {"3veen", "teesra"},
        {"10th", "dasvaan"},
        {"11th", "gyaarahvaan"},
        {"21st", "ikkeesvaan"},
        {"100th", "ek sauvaan"},
        {"0th", std::nullopt},
        {"th", std::nullopt},
        {"1", std::nullopt},
        {"vaan", std::nullopt},
        {"-1st", std::nullopt},
        {"1ST", std::nullopt},
        {"9223372036854775808th", std::nullopt},
    };
    expect_table(hi::ordinal::parse, rows);
}

// Only a full stop is a decimal mark here, so "3,14" is refused. The sign counts towards the
// range: the integer part 9223372036854775808 is read with a minus and refused without one.
TEST(HiDecimal, ReadsPointOnly) {
    const OptionalGolden rows[] = {
        {"3.14", "teen dashmlav ek chaar"},
        {"-0.5", "rhin shunya dashmlav paanch"},
        {".5", "shunya dashmlav paanch"},
        {"2.5 lakh", "do dashmlav paanch lakh"},
        {"1.5 crore", "ek dashmlav paanch crore"},
        {"1.5hazaar", "ek dashmlav paanch hazaar"},
        {"-9223372036854775808.5", "rhin baanbe sau teis sau saintees sau bees kharab chhattees arab pachaasi "
                                   "crore saintaalees lakh pachahattar hazaar aath sau aath dashmlav paanch"},
        {"9223372036854775808.5", std::nullopt},
        {"3,14", std::nullopt},
        {"3.", std::nullopt},
        {"1.2.3", std::nullopt},
        {"lakh", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(hi::decimal::parse, rows);
}

TEST(HiCardinal, ReadsGroupedIntegers) {
    // A group after a space must have three digits: "12 345" is one number, "12 34" is none. The
    // no-break space (C2 A0) also separates groups, the narrow one (E2 80 AF) does not. Those
    // literals are split before "000" because a hex escape would otherwise take in the zeros.
    const OptionalGolden rows[] = {
        {"1,00,000", "ek lakh"},
        {"1\xC2\xA0" "000", "ek hazaar"},
        {"1\xE2\x80\xAF" "000", std::nullopt},
        {"12 345", "baarah hazaar teen sau paintaalees"},
        {"-42", "rhin bayaalees"},
        {"-0", "rhin shunya"},
        {"1.5", std::nullopt},  // a decimal point: not fifteen
        {"1.2.3", std::nullopt},
        {"9223372036854775807", "baanbe sau teis sau saintees sau bees kharab chhattees arab pachaasi crore "
                                "saintaalees lakh pachahattar hazaar aath sau saat"},
        {"-9223372036854775808", "rhin baanbe sau teis sau saintees sau bees kharab chhattees arab pachaasi "
                                 "crore saintaalees lakh pachahattar hazaar aath sau aath"},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"+5", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"12 34", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(hi::cardinal::parse, rows);
}

}  // namespace
