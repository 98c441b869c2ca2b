#pragma once
// Japanese number words in romaji: counted in ten-thousand groups ("man",
// "oku", "chou", "kei") with the sound changes of the hundreds and thousands,
// or digit by digit. Pure, thread-safe; words are separated by single spaces.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::ja {

// 0 is "zero"; a negative value is "mainasu" and the words of its magnitude
// (INT64_MIN included).
std::string number_to_words(std::int64_t value);

// The reading of a positive value; 0 gives the empty string.
std::string number_to_words_unsigned(std::uint64_t value);

// The digit word of every ASCII digit of the text, in order; other characters
// (full-width digits included) are skipped. Entries refer to static words.
std::vector<std::string_view> digit_words(std::string_view text);

// digit_words joined with single spaces; no digits gives "".
std::string spell_digits(std::string_view text);

}  // namespace textnorm::tn::ja
