/*
 * Spells integers and digit strings in English words for the other readers. Both integer functions
 * walk a table of scales from largest to smallest, word each group of up to three digits through
 * hundreds_to_words, and carry on with the remainder. number_to_words covers signed 64-bit values
 * without "and"; number_to_words_and covers unsigned 128-bit values and says "and" after the last
 * hundred. append_word keeps single spaces between the words throughout.
 */
#include "textnorm/tn/en/number_words.h"

#include <utility>

namespace textnorm::tn::en {

const std::array<std::string_view, 20> ONES{
    "zero",    "one",     "two",       "three",    "four",     "five",    "six",
    "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen",
};

const std::array<std::string_view, 8> TENS{
    "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety",
};

namespace {

// Skipping an empty word avoids a double or trailing space, as hundreds_to_words gives an empty
// text for 0.
void append_word(std::string& out, std::string_view word) {
    if (word.empty()) return;
    if (!out.empty()) out += ' ';
    out += word;
}

struct Scale64 {
    std::uint64_t value;
    std::string_view word;
};

// Must stay in falling order: each step leaves a remainder below its scale, which keeps the next
// group under 1000.
constexpr std::array<Scale64, 6> SCALES_64{{
    {1'000'000'000'000'000'000ULL, "quintillion"},
    {1'000'000'000'000'000ULL, "quadrillion"},
    {1'000'000'000'000ULL, "trillion"},
    {1'000'000'000ULL, "billion"},
    {1'000'000ULL, "million"},
    {1'000ULL, "thousand"},
}};

struct Scale128 {
    Uint128 value;
    std::string_view word;
};

// C++ has no 128-bit integer literals, so the table values are computed at compile time. Exponents
// up to 38 fit.
constexpr Uint128 power_of_ten(int exponent) {
    Uint128 v = 1;
    for (int i = 0; i < exponent; ++i) v *= 10;
    return v;
}

constexpr std::array<Scale128, 12> SCALES_128{{
    {power_of_ten(36), "undecillion"},
    {power_of_ten(33), "decillion"},
    {power_of_ten(30), "nonillion"},
    {power_of_ten(27), "octillion"},
    {power_of_ten(24), "septillion"},
    {power_of_ten(21), "sextillion"},
    {power_of_ten(18), "quintillion"},
    {power_of_ten(15), "quadrillion"},
    {power_of_ten(12), "trillion"},
    {power_of_ten(9), "billion"},
    {power_of_ten(6), "million"},
    {power_of_ten(3), "thousand"},
}};

}  // namespace

// Meant for 0 to 999; higher digits are dropped by the remainders. Zero gives an empty text, and
// the callers say "zero" themselves.
std::string hundreds_to_words(std::uint32_t n) {
    std::string out;
    if (n > 99) {
        append_word(out, ONES[(n / 100) % 10]);
        append_word(out, "hundred");
    }
    const std::uint32_t r = n % 100;
    if (r > 19) {
        // TENS starts at twenty, so 42 uses index 4 - 2 = 2, "forty". The test for more than 19
        // keeps the index from going below zero.
        append_word(out, TENS[r / 10 - 2]);
        if (r % 10 != 0) append_word(out, ONES[r % 10]);
    } else if (r != 0) {
        append_word(out, ONES[r]);
    }
    return out;
}

std::string number_to_words(std::int64_t n) {
    if (n == 0) return std::string(ONES[0]);
    // Unsigned negation keeps the magnitude of the most negative value.
    std::uint64_t m = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::string words;
    for (const Scale64& scale : SCALES_64) {
        // Groups of zero are passed over with their scale word: 1,000,005 is "one million five",
        // with no "thousand".
        if (m >= scale.value) {
            append_word(words, hundreds_to_words(static_cast<std::uint32_t>(m / scale.value)));
            append_word(words, scale.word);
            m %= scale.value;
        }
    }
    if (m != 0) append_word(words, hundreds_to_words(static_cast<std::uint32_t>(m)));
    return n < 0 ? "minus " + words : words;
}

// "and" appears only when the last three digits hold a hundred and something after it: 105 is "one
// hundred and five", but 1005 is "one thousand five". The largest 128-bit value is about 340
// undecillion, so even the first group stays below 1000.
std::string number_to_words_and(Uint128 n) {
    if (n == 0) return std::string(ONES[0]);
    std::string words;
    for (const Scale128& scale : SCALES_128) {
        if (n >= scale.value) {
            const Uint128 group = n / scale.value;
            append_word(words, hundreds_to_words(static_cast<std::uint32_t>(group)));
            append_word(words, scale.word);
            n -= group * scale.value;
        }
    }
    const auto r = static_cast<std::uint32_t>(n);
    if (r > 99) {
        append_word(words, ONES[r / 100]);
        append_word(words, "hundred");
        if (r % 100 != 0) {
            append_word(words, "and");
            append_word(words, hundreds_to_words(r % 100));
        }
    } else if (r != 0) {
        append_word(words, hundreds_to_words(r));
    }
    return words;
}

// Characters other than ASCII digits are skipped, so the result may be empty. The views point to
// the constant ONES words and stay valid after text is gone.
std::vector<std::string_view> digit_words(std::string_view text) {
    std::vector<std::string_view> words;
    for (const char c : text) {
        if (c >= '0' && c <= '9') words.push_back(ONES[static_cast<std::size_t>(c - '0')]);
    }
    return words;
}

// Leading zeros are spoken: "05" gives "zero five". Text without digits gives an empty string,
// which the money code tests for.
std::string spell_digits(std::string_view text) {
    std::string out;
    for (const std::string_view word : digit_words(text)) append_word(out, word);
    return out;
}

}  // namespace textnorm::tn::en
