/*
 * Pins the German number words: signed integers, ordinals, and digits read one by one. The integer
 * and ordinal tests loop over value and word pairs and print the value when a row fails, while the
 * digit test checks the list form and the joined form of the same reading.
 */
#include "textnorm/tn/de/number_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace textnorm::tn::de {
namespace {

struct WordsCase {
    std::int64_t value;
    const char* words;
};

TEST(GermanNumberWords, ReadsIntegers) {
    // A remainder below one hundred is joined to the thousands, a larger one stands apart: 1050 is
    // "eintausendfünfzig", 1100 "eintausend einhundert". From a million up, the scale words are
    // separate nouns with their own plural.
    const WordsCase cases[] = {
        {0, "null"},
        {1, "eins"},
        {12, "zwölf"},
        {16, "sechzehn"},
        {21, "einundzwanzig"},
        {30, "dreißig"},
        {99, "neunundneunzig"},
        {100, "einhundert"},
        {101, "einhunderteins"},
        {121, "einhunderteinundzwanzig"},
        {1000, "eintausend"},
        {1001, "eintausendeins"},
        {1050, "eintausendfünfzig"},
        {1100, "eintausend einhundert"},
        {1234, "eintausend zweihundertvierunddreißig"},
        {2021, "zweitausendeinundzwanzig"},
        {101000, "einhunderteinstausend"},
        {1000001, "eine Million eins"},
        {2000000, "zwei Millionen"},
        {1000000000, "eine Milliarde"},
        {100000000000, "einhundert Milliarden"},
        {-7, "minus sieben"},
        {std::numeric_limits<std::int64_t>::max(),
         "neun Trillionen zweihundertdreiundzwanzig Billiarden dreihundertzweiundsiebzig Billionen "
         "sechsunddreißig Milliarden achthundertvierundfünfzig Millionen "
         "siebenhundertfünfundsiebzigtausend achthundertsieben"},
        {std::numeric_limits<std::int64_t>::min(),
         "minus neun Trillionen zweihundertdreiundzwanzig Billiarden dreihundertzweiundsiebzig Billionen "
         "sechsunddreißig Milliarden achthundertvierundfünfzig Millionen "
         "siebenhundertfünfundsiebzigtausend achthundertacht"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_to_words(c.value), c.words) << c.value;
}

TEST(GermanNumberWords, OrdinalWordEndsInTerOrSter) {
    // Values up to 19 end in "ter", with 1, 3, 7 and 8 irregular; from 20 the ending is "ster". In
    // a compound the last part decides, so 31 ends like 30.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "nullter"},  {1, "erster"},  {3, "dritter"},          {7, "siebter"},
        {8, "achter"},   {9, "neunter"}, {19, "neunzehnter"},     {20, "zwanzigster"},
        {31, "einunddreißigster"},      {100, "einhundertster"},
    };
    for (const auto& [value, word] : cases) {
        EXPECT_EQ(ordinal_word(value), word) << value;
        // Both functions must agree on these values, so a change to one has to be carried to the
        // other.
        EXPECT_EQ(ordinal_words(value), word) << value;
    }
}

TEST(GermanNumberWords, DigitWordsTakeOnlyAsciiDigits) {
    const std::vector<std::string_view> expected{"null", "zwei", "fünf"};
    // The comma is skipped without a word or an empty entry, so three digits give three items.
    EXPECT_EQ(digit_words("0,25"), expected);
    EXPECT_TRUE(digit_words("abc").empty());
    // Arabic-Indic and full-width digits are not digits here.
    EXPECT_TRUE(digit_words("\u0663\uFF13").empty());
    EXPECT_EQ(spell_digits("0-12"), "null eins zwei");
    // Text with no digits gives an empty string, not a failure.
    EXPECT_EQ(spell_digits("x"), "");
}

}  // namespace
}  // namespace textnorm::tn::de
