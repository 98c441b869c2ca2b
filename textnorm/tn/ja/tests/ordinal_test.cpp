/*
 * Checks the Japanese ordinal reader, which takes a number after the prefix character or before an
 * English ending and says "dai" with the counting words in both cases.
 */
#include "textnorm/tn/ja/ordinal.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace {

using textnorm::test_support::expect_table;
using textnorm::test_support::OptionalGolden;

TEST(JaOrdinal, PrefixAndSuffixForms) {
    // The English ending need not suit the number ("1th" and "2st" are read), but it must be lower
    // case. Leading zeros are dropped and outer blanks trimmed, while a blank between number and
    // mark is refused. Zero has no ordinal here, and 9223372036854775807 is the last value read.
    const OptionalGolden rows[] = {
        {"\u7B2C3", "dai san"},
        {" \u7B2C03 ", "dai san"},
        {"\u7B2C100", "dai hyaku"},
        {"3rd", "dai san"},
        {"1st", "dai ichi"},
        {"1th", "dai ichi"},
        {"2st", "dai ni"},
        {"21st", "dai ni juu ichi"},
        {"\u7B2C9223372036854775807", "dai kyuu hyaku ni juu ni kei sanzen sanbyaku nana juu ni chou sanbyaku "
                                      "roku juu hachi oku go sen yon hyaku nana juu nana man go sen happyaku nana"},
        {"\u7B2C9223372036854775808", std::nullopt},
        {"9223372036854775808th", std::nullopt},
        {"\u7B2C0", std::nullopt},
        {"0th", std::nullopt},
        {"\u7B2C", std::nullopt},
        {"\u7B2C 3", std::nullopt},
        {"\u7B2C3\u56DE", std::nullopt},
        {"\u7B2C-3", std::nullopt},
        {"3RD", std::nullopt},
        {"st", std::nullopt},
        {"-1st", std::nullopt},
        {"1 st", std::nullopt},
        {"3", std::nullopt},
        {"", std::nullopt},
    };
    expect_table(textnorm::tn::ja::ordinal::parse, rows);
}

}  // namespace
