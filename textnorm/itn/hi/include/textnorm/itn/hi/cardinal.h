#pragma once
// Hindi number words: word values, reading word lists into integers and
// writing integers in Devanagari digits (U+0966..U+096F), plus the cardinal
// rewriter. Words are compared byte for byte; nukta letters are expected in
// decomposed form (base letter + U+093C). Pure functions, thread-safe.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::itn::hi::cardinal {

using Words = std::span<const std::string_view>;

// Longest word list any reader accepts; longer runs are not a number. Keeps
// every scan over a run of number words bounded.
inline constexpr std::size_t kMaxNumberWords = 48;

// Value 0..99 of a unit word.
std::optional<std::int64_t> word_to_value(std::string_view word);

// 100, 1,000, 100,000, 10,000,000 or 1,000,000,000 for a scale word.
std::optional<std::int64_t> scale_value(std::string_view word);

// Unit or scale word (fraction prefixes are not).
bool is_hi_number_word(std::string_view word);

// One of the seven fraction-prefix words (one and a half, a quarter more...).
bool is_fraction_prefix(std::string_view word);

// Plain reading of a list without fraction prefixes; nothing when a part does
// not read, a multi-word list has no scale word, or the value leaves int64.
std::optional<std::int64_t> parse_scaled_words(Words words);

// Smallest scale value among the words, 1 when none is a scale word.
std::int64_t find_lowest_scale(Words words);

// Full reading, with an optional fraction prefix as first word.
std::optional<std::int64_t> words_to_number(Words words);

// Decimal digits in Devanagari, "-" before negatives, no grouping.
std::string to_devanagari(std::int64_t n);

// Copy of the text with ASCII digits replaced by Devanagari digits.
std::string to_devanagari_str(std::string_view text);

// The Devanagari digit of d (0..9) as UTF-8.
std::string to_devanagari_digit(int d);

// Digit values 0..9 written as consecutive Devanagari digits.
std::string digits_to_devanagari(std::span<const int> digits);

// Rewrites every run of number words (at most 15 per window) into digits.
std::string process(std::string_view text);

}  // namespace textnorm::itn::hi::cardinal
