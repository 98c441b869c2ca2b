#pragma once
// Chinese numbers in toneless pinyin: the counting system in groups of ten
// thousand ("wan", "yi", "zhao", "jing") and digit-by-digit readings. Pure,
// thread-safe; every result is lower-case words separated by single spaces.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::zh {

// 0 is "ling"; a negative value is "fu" before the words of its magnitude.
std::string number_to_words(std::int64_t value);
// The reading of a positive value.
std::string number_to_words_unsigned(std::uint64_t value);
// One group, 1 to 9999.
std::string four_digits_to_words(std::uint32_t value);

// One digit word per ASCII digit of the text; other characters are skipped.
std::vector<std::string_view> digit_words(std::string_view text);
// Those words joined by single spaces (empty without digits).
std::string spell_digits(std::string_view text);

namespace telephone {
std::vector<std::string_view> digit_words(std::string_view text);
}  // namespace telephone

}  // namespace textnorm::tn::zh
