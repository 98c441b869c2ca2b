/*
 * Checks the Spanish number words from single digits up to both ends of the signed 64-bit range,
 * then the helpers for smaller parts and for digits said one by one. The scale is long: a thousand
 * millions is "mil millones", and "billón" starts at 10^12.
 */
#include "textnorm/tn/es/number_words.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace textnorm::tn::es {
namespace {

// The words are a borrowed pointer, so the string behind a row must outlive the table.
struct WordsCase {
    std::int64_t value;
    const char* words;
};

// The words shared by the largest and smallest values, 9223372036854775807 and
// -9223372036854775808, which differ only in sign and last digit. Each literal but the last ends
// in a space, because adjacent literals are joined as they stand.
constexpr const char* kMaxTail =
    "doscientos veintitrés mil trescientos setenta y dos billones treinta y seis mil ochocientos cincuenta y "
    "cuatro millones setecientos setenta y cinco mil ochocientos";

TEST(SpanishNumberWords, ReadsIntegers) {
    // Both strings must be declared before the table, whose last two rows point into them.
    const std::string max = std::string("nueve trillones ") + kMaxTail + " siete";
    const std::string min = std::string("menos nueve trillones ") + kMaxTail + " ocho";
    const WordsCase cases[] = {
        {0, "cero"},
        {-5, "menos cinco"},
        {16, "dieciséis"},
        {21, "veintiuno"},
        {22, "veintidós"},
        {23, "veintitrés"},
        {26, "veintiséis"},
        {29, "veintinueve"},
        {30, "treinta"},
        {31, "treinta y uno"},
        {99, "noventa y nueve"},
        {100, "cien"},
        {101, "ciento uno"},
        {200, "doscientos"},
        {555, "quinientos cincuenta y cinco"},
        {1000, "mil"},
        {1001, "mil uno"},
        {2000, "dos mil"},
        {21000, "veintiuno mil"},
        {21500, "veintiuno mil quinientos"},
        {100000, "cien mil"},
        {1000000, "un millón"},
        {1000001, "un millón uno"},
        {2000000, "dos millones"},
        {2500000, "dos millones quinientos mil"},
        {21000000, "veintiuno millones"},
        {999999999, "novecientos noventa y nueve millones novecientos noventa y nueve mil novecientos noventa y nueve"},
        {1000000000, "mil millones"},
        {1000000000000, "un billón"},
        {1000000000000000000, "un trillón"},
        {std::numeric_limits<std::int64_t>::max(), max.c_str()},
        {std::numeric_limits<std::int64_t>::min(), min.c_str()},
    };
    // The value is streamed so that a failure names its row.
    for (const auto& c : cases) EXPECT_EQ(number_to_words(c.value), c.words) << c.value;
}

// Zero gives an empty string here, unlike number_to_words, which says "cero".
TEST(SpanishNumberWords, PartsBelowAMillion) {
    EXPECT_EQ(hundreds_to_words(0), "");
    EXPECT_EQ(hundreds_to_words(115), "ciento quince");
    EXPECT_EQ(thousands_to_words(999999), "novecientos noventa y nueve mil novecientos noventa y nueve");
    EXPECT_EQ(number_to_words_unsigned(1000000000000000000ULL * 9 + 1), "nueve trillones uno");
}

// The second character of the last input is a full-width 1, which is skipped because only ASCII
// digits are read.
TEST(SpanishNumberWords, DigitsOneByOne) {
    EXPECT_EQ(spell_digits("0-12"), "cero uno dos");
    EXPECT_EQ(spell_digits("abc"), "");
    const std::vector<std::string_view> expected{"nueve", "cero"};
    EXPECT_EQ(digit_words("9\uFF110"), expected);
}

}  // namespace
}  // namespace textnorm::tn::es
