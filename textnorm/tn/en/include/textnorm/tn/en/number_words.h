#pragma once
// English number words of the rule-based normalizer: integers as words (with
// and without the British "and"), numbers below one thousand, and digits said
// one by one. Lower-case ASCII words joined by single spaces. Pure, never fail,
// thread-safe.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::en {

__extension__ typedef unsigned __int128 Uint128;

// "zero" to "nineteen", indexed by value.
extern const std::array<std::string_view, 20> ONES;
// "twenty" to "ninety", indexed by tens digit minus 2.
extern const std::array<std::string_view, 8> TENS;

// Words of n (callers pass 0 to 999); 0 gives the empty text.
std::string hundreds_to_words(std::uint32_t n);

// Words of n without "and"; INT64_MIN is said in full, "minus" first.
std::string number_to_words(std::int64_t n);

// Words of n with "and" inside the last group ("one hundred and five").
std::string number_to_words_and(Uint128 n);

// The digit words of the ASCII digits of text, joined by spaces; others skipped.
std::string spell_digits(std::string_view text);

// The same words as a list; the views point into ONES.
std::vector<std::string_view> digit_words(std::string_view text);

}  // namespace textnorm::tn::en
