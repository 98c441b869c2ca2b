/*
 * Tests the number speller in its two modes: counting words for a value, and one word per digit
 * for a text. The counting rows walk through the irregular hundreds and thousands, the
 * ten-thousand groups and both ends of the signed range, and a second test goes on to the top of
 * the unsigned range. The digit tests fix what happens to characters that are not ASCII digits.
 */
#include "textnorm/tn/ja/number_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using textnorm::tn::ja::digit_words;
using textnorm::tn::ja::number_to_words;
using textnorm::tn::ja::number_to_words_unsigned;
using textnorm::tn::ja::spell_digits;

struct NumberCase {
    std::int64_t value;
    const char* words;
};

TEST(JaNumberWords, ReadsCountedNumbersWithSoundChanges) {
    // Numbers are cut into groups of four digits, each followed by its scale word: 12345 is 1 and
    // 2345, "ichi man" then "ni sen sanbyaku yon juu go". A zero group is silent, as in 100010000,
    // "ichi oku ichi man". "ichi" is left out before "juu", "hyaku" and "sen" but kept before
    // "man" and above, so 1000 is "sen" and 10000 "ichi man". Changed sounds are 300, 600, 800,
    // 3000 and 8000.
    const NumberCase cases[] = {
        {0, "zero"},
        {1, "ichi"},
        {4, "yon"},
        {7, "nana"},
        {9, "kyuu"},
        {10, "juu"},
        {11, "juu ichi"},
        {19, "juu kyuu"},
        {20, "ni juu"},
        {47, "yon juu nana"},
        {100, "hyaku"},
        {101, "hyaku ichi"},
        {110, "hyaku juu"},
        {300, "sanbyaku"},
        {400, "yon hyaku"},
        {600, "roppyaku"},
        {700, "nana hyaku"},
        {800, "happyaku"},
        {900, "kyuu hyaku"},
        {1000, "sen"},
        {1001, "sen ichi"},
        {1010, "sen juu"},
        {2000, "ni sen"},
        {3000, "sanzen"},
        {6000, "roku sen"},
        {8000, "hassen"},
        {9000, "kyuu sen"},
        {3333, "sanzen sanbyaku san juu san"},
        {8888, "hassen happyaku hachi juu hachi"},
        {10000, "ichi man"},
        {10001, "ichi man ichi"},
        {12345, "ichi man ni sen sanbyaku yon juu go"},
        {100000, "juu man"},
        {110000, "juu ichi man"},
        {10000000, "sen man"},
        {100000000, "ichi oku"},
        {100000001, "ichi oku ichi"},
        {100010000, "ichi oku ichi man"},
        {1000000000000, "ichi chou"},
        {10000000000000000, "ichi kei"},
        {-1, "mainasu ichi"},
        {-600, "mainasu roppyaku"},
        {std::numeric_limits<std::int64_t>::max(),
         "kyuu hyaku ni juu ni kei sanzen sanbyaku nana juu ni chou sanbyaku roku juu hachi oku go sen yon "
         "hyaku nana juu nana man go sen happyaku nana"},
        {std::numeric_limits<std::int64_t>::min(),
         "mainasu kyuu hyaku ni juu ni kei sanzen sanbyaku nana juu ni chou sanbyaku roku juu hachi oku go sen "
         "yon hyaku nana juu nana man go sen happyaku hachi"},
    };
    // The left side is a std::string, so this compares the characters, not the pointer held in the
    // row.
    for (const auto& c : cases) EXPECT_EQ(number_to_words(c.value), c.words) << c.value;
}

// The groups are 1844, 6744, 0737, 0955 and 1615. Leading zeros inside a group are not said: 0737
// is "nana hyaku san juu nana".
TEST(JaNumberWords, UnsignedReachesTheTopOf64Bits) {
    // 18446744073709551615 has five ten-thousand groups: the "kei" group is 1844.
    EXPECT_EQ(number_to_words_unsigned(std::numeric_limits<std::uint64_t>::max()),
              "sen happyaku yon juu yon kei roku sen nana hyaku yon juu yon chou nana hyaku san juu nana oku "
              "kyuu hyaku go juu go man sen roppyaku juu go");
    // One more than the signed maximum, and so the magnitude of the smallest int64_t: the words
    // match that row above without "mainasu".
    EXPECT_EQ(number_to_words_unsigned(9223372036854775808ULL),
              "kyuu hyaku ni juu ni kei sanzen sanbyaku nana juu ni chou sanbyaku roku juu hachi oku go sen "
              "yon hyaku nana juu nana man go sen happyaku hachi");
}

// Other characters are skipped and leave no word, pause or extra space: in "03-1234" the hyphen
// simply disappears, and "+" is not said. Text without digits gives an empty string, so callers
// that need a number have to test for it.
TEST(JaNumberWords, SpellsAsciiDigitsOnly) {
    EXPECT_EQ(spell_digits("03-1234"), "zero san ichi ni san yon");
    EXPECT_EQ(spell_digits("+81 (3)"), "hachi ichi san");
    EXPECT_EQ(spell_digits(""), "");
    EXPECT_EQ(spell_digits("abc"), "");
    // Full-width digits are not ASCII digits.
    EXPECT_EQ(spell_digits("\uFF11\uFF12"), "");
    // Here 4, 7 and 9 are "yon", "nana" and "kyuu"; the clock hours use other forms.
    const auto words = digit_words("0123456789");
    // An ASSERT ends the test at once, so the indexing below cannot run past a short list.
    ASSERT_EQ(words.size(), 10U);
    EXPECT_EQ(words[0], "zero");
    EXPECT_EQ(words[4], "yon");
    EXPECT_EQ(words[7], "nana");
    EXPECT_EQ(words[9], "kyuu");
}

}  // namespace
