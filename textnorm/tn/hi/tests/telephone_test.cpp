/*
 * Checks how the Hindi telephone parser splits a number into groups, says each digit, and refuses
 * spans that are not telephone numbers.
 */
#include "textnorm/tn/hi/telephone.h"

#include "textnorm/testing/Golden.h"

#include <gtest/gtest.h>

namespace textnorm::tn::hi {
namespace {

using test_support::OptionalGolden;

TEST(HindiTelephone, SaysEachGroupDigitByDigit) {
    // Separators end a group and become ", ", but an inner "+" does not: "12+34 567" gives 1 2 3 4
    // and then 5 6 7. A single group is refused, and so is a span with a stray "-" or "." at its
    // edge. The last two rows mark the limit: 13 digits in a run fail, 12 pass.
    const OptionalGolden rows[] = {
        {"+91 98765 43210", "plus nau ek, nau aath saat chhah paanch, chaar teen do ek shunya"},
        {"011-2345-6789", "shunya ek ek, do teen chaar paanch, chhah saat aath nau"},
        {"  (022) 1234567 ", "shunya do do, ek do teen chaar paanch chhah saat"},
        {"12+34 567", "ek do teen chaar, paanch chhah saat"},
        {"123-4567", "ek do teen, chaar paanch chhah saat"},
        {"12-34-56", std::nullopt},
        {"1234567", std::nullopt},
        {"123 4567-", std::nullopt},
        {"123\t4567", std::nullopt},
        {"123/4567", std::nullopt},
        {". 011 2345 6789", std::nullopt},
        {"-011-2345-6789", std::nullopt},
        {".(011) 2345 6789", std::nullopt},
        {"", std::nullopt},
        // A run of more digits than a telephone number has is an amount.
        {"2 15002505025050.5", std::nullopt},
        {"+91 1234567890123", std::nullopt},
        {"+91 123456789012", "plus nau ek, ek do teen chaar paanch chhah saat aath nau shunya ek do"},
    };
    test_support::expect_table(telephone::parse, rows);
}

TEST(HindiTelephone, DigitWordsSkipOtherCharacters) {
    // U+0966 is the Devanagari zero, which is skipped, so the one "shunya" comes from the ASCII 0.
    const std::vector<std::string_view> expected{"shunya", "nau"};
    EXPECT_EQ(telephone::digit_words("0-9\u0966"), expected);
}

}  // namespace
}  // namespace textnorm::tn::hi
