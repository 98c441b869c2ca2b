/*
 * Pins down how integers become English words: a group below one thousand, a signed 64-bit value
 * without "and", and an unsigned value of up to 128 bits with "and". Separate checks cover text
 * read digit by digit, where order and leading zeros are kept. The loops stream the number into
 * the failure message, so a failing row can be told from its neighbours.
 */
#include "textnorm/tn/en/number_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace textnorm::tn::en {
namespace {

// Zero gives an empty string here, whereas number_to_words(0) gives "zero". Code that calls
// hundreds_to_words directly has to supply the word for zero itself.
TEST(EnglishNumberWords, Hundreds) {
    const struct {
        std::uint32_t n;
        const char* words;
    } cases[] = {{0, ""}, {7, "seven"}, {19, "nineteen"}, {20, "twenty"}, {40, "forty"}, {42, "forty two"},
                 {100, "one hundred"}, {115, "one hundred fifteen"}, {999, "nine hundred ninety nine"}};
    for (const auto& c : cases) EXPECT_EQ(hundreds_to_words(c.n), c.words) << c.n;
}

TEST(EnglishNumberWords, WithoutAnd) {
    const struct {
        std::int64_t n;
        const char* words;
    } cases[] = {
        {0, "zero"},
        {1105, "one thousand one hundred five"},
        {1000001, "one million one"},
        {-42, "minus forty two"},
        {1000000000, "one billion"},
        {std::numeric_limits<std::int64_t>::min(),
         "minus nine quintillion two hundred twenty three quadrillion three hundred seventy two trillion thirty "
         "six billion eight hundred fifty four million seven hundred seventy five thousand eight hundred eight"},
        {std::numeric_limits<std::int64_t>::max(),
         "nine quintillion two hundred twenty three quadrillion three hundred seventy two trillion thirty six "
         "billion eight hundred fifty four million seven hundred seventy five thousand eight hundred seven"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_to_words(c.n), c.words) << static_cast<long long>(c.n);
}

// The "and" belongs to the last group of three digits and follows its hundreds. 1105 ends in 105,
// so it gets "one hundred and five"; 1005 has no hundreds in that group and stays "one thousand
// five"; in 101000 the 101 counts thousands, so it gets no "and".
TEST(EnglishNumberWords, WithAnd) {
    const struct {
        std::uint64_t n;
        const char* words;
    } cases[] = {
        {0, "zero"},
        {100, "one hundred"},
        {110, "one hundred and ten"},
        {123, "one hundred and twenty three"},
        {1005, "one thousand five"},
        {1105, "one thousand one hundred and five"},
        {101000, "one hundred one thousand"},
        {1000000000, "one billion"},
        {2000300, "two million three hundred"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_to_words_and(c.n), c.words) << c.n;
}

TEST(EnglishNumberWords, WithAndAtTheTopOf128Bits) {
    // Inverting zero sets all 128 bits, which gives the largest value, 2^128 - 1. It is about 340
    // times 10^36, so the scale names must reach undecillion.
    const std::string words = number_to_words_and(~Uint128{0});
    EXPECT_TRUE(words.starts_with("three hundred forty undecillion two hundred eighty two decillion")) << words;
    EXPECT_TRUE(words.ends_with("four hundred and fifty five")) << words;  // 2^128 - 1 ends in ...455
    // The cast must come before the multiplication: 10^18 times 10^18 would wrap in 64 bits.
    const Uint128 ten_to_36 = static_cast<Uint128>(1'000'000'000'000'000'000ULL) * 1'000'000'000'000'000'000ULL;
    EXPECT_EQ(number_to_words_and(ten_to_36), "one undecillion");
    EXPECT_EQ(number_to_words_and(ten_to_36 + 1), "one undecillion one");
}

TEST(EnglishNumberWords, DigitsOneByOne) {
    EXPECT_EQ(spell_digits("0-12"), "zero one two");
    EXPECT_EQ(spell_digits("007"), "zero zero seven");
    EXPECT_EQ(spell_digits(""), "");
    EXPECT_EQ(spell_digits("abc"), "");
    // Full-width and Arabic-Indic digits are not ASCII digits.
    EXPECT_EQ(spell_digits("\uFF11\u0661" "5"), "five");
    const std::vector<std::string_view> words = digit_words("a9b0");
    // A fatal check, because the lines below index two entries and would read past the end of a
    // shorter vector.
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], "nine");
    EXPECT_EQ(words[1], "zero");
    EXPECT_TRUE(digit_words("no digits").empty());
}

}  // namespace
}  // namespace textnorm::tn::en
