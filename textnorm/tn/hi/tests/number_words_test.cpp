/*
 * Checks the functions that turn integers into romanized Hindi. number_to_words is tried up to
 * both ends of the signed 64-bit range, multiplier_to_words on counts such as the one before
 * "kharab" in the largest rows, and spell_digits on text read one digit at a time.
 */
#include "textnorm/tn/hi/number_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace {

namespace hi = textnorm::tn::hi;

struct Row {
    std::int64_t value;
    std::string_view words;
};

TEST(HiNumberWords, SaysNumbers) {
    constexpr std::string_view kMax =
        "baanbe sau teis sau saintees sau bees kharab chhattees arab pachaasi crore saintaalees lakh pachahattar "
        "hazaar aath sau saat";
    // The group words are hazaar for 10^3, lakh 10^5, crore 10^7, arab 10^9 and kharab 10^11.
    // Nothing larger is used, so 10^13 is a hundred kharab. The minimum has its own row because
    // its magnitude does not fit in a signed 64-bit integer.
    const Row rows[] = {
        {0, "shunya"},
        {5, "paanch"},
        {11, "gyaarah"},
        {25, "pachchees"},
        {99, "ninyaanbe"},
        {100, "ek sau"},
        {101, "ek sau ek"},
        {999, "nau sau ninyaanbe"},
        {1000, "ek hazaar"},
        {1999, "ek hazaar nau sau ninyaanbe"},
        {10000, "das hazaar"},
        {100000, "ek lakh"},
        {150000, "ek lakh pachaas hazaar"},
        {1000000, "das lakh"},
        {10000000, "ek crore"},
        {25000000, "do crore pachaas lakh"},
        {100000000, "das crore"},
        {1000000000, "ek arab"},
        {12345678901, "baarah arab chautees crore chhappan lakh athahattar hazaar nau sau ek"},
        {100000000000, "ek kharab"},
        {10000000000000, "ek sau kharab"},
        {1000000000000000, "ek sau sau kharab"},
        {-42, "rhin bayaalees"},
        {std::numeric_limits<std::int64_t>::max(), kMax},
        {std::numeric_limits<std::int64_t>::min(),
         "rhin baanbe sau teis sau saintees sau bees kharab chhattees arab pachaasi crore saintaalees lakh "
         "pachahattar hazaar aath sau aath"},
    };
    for (const Row& row : rows) EXPECT_EQ(hi::number_to_words(row.value), row.words) << row.value;
}

TEST(HiNumberWords, GroupCountsNestHundreds) {
    // The value is split at its last two digits and the front part is split again: 12345 is 123
    // and 45, and 123 is 1 and 23. 10000 leaves a front of 100, hence "sau" twice.
    EXPECT_EQ(hi::multiplier_to_words(12345), "ek sau teis sau paintaalees");
    EXPECT_EQ(hi::multiplier_to_words(10000), "ek sau sau");
    EXPECT_EQ(hi::multiplier_to_words(9999), "ninyaanbe sau ninyaanbe");
    EXPECT_EQ(hi::multiplier_to_words(92233720), "baanbe sau teis sau saintees sau bees");
    // Unlike number_to_words, which says "shunya", the unsigned form gives an empty string for 0.
    EXPECT_EQ(hi::number_to_words_unsigned(0), "");
}

TEST(HiNumberWords, SpellsAsciiDigitsOnly) {
    EXPECT_EQ(hi::spell_digits("2024"), "do shunya do chaar");
    EXPECT_EQ(hi::spell_digits("98-76"), "nau aath saat chhah");
    EXPECT_EQ(hi::spell_digits("\xE0\xA5\xA8" "1"), "ek");  // Devanagari 2 is skipped
    EXPECT_EQ(hi::spell_digits("abc"), "");
}

}  // namespace
