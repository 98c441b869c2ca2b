#pragma once
// Hindi number words in romanized ASCII, grouped the Indian way (sau,
// hazaar, lakh, crore, arab, kharab); every number below 100 has its own
// word. Pure, thread-safe; words are separated by single spaces.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::hi {

extern const std::array<std::string_view, 100> NUMBERS;  // "shunya" to "ninyaanbe"

// 0 is "shunya"; a negative value is "rhin" and the words of its magnitude
// (INT64_MIN included).
std::string number_to_words(std::int64_t value);

// The words of a value above 0; 0 gives the empty string.
std::string number_to_words_unsigned(std::uint64_t value);

// The words of a group count; counts of 100 and more nest "sau"
// ("ek sau teis sau paintaalees" for 12345).
std::string multiplier_to_words(std::uint64_t count);

// The digit word of every ASCII digit of the text, in order; other characters
// (Devanagari digits included) are skipped. Entries refer to static words.
std::vector<std::string_view> digit_words(std::string_view text);

// digit_words joined with single spaces; no digits gives "".
std::string spell_digits(std::string_view text);

}  // namespace textnorm::tn::hi
