#pragma once
// Spanish number words: the word tables, the number reader every Spanish
// converter goes through, and the cardinal converter. Pure and thread-safe;
// the tables are built once on first use and read-only afterwards.

#include "textnorm/span_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace textnorm::itn::es::cardinal {

// Signed 128-bit value of the number reader (10^24 needs more than 64 bits).
__extension__ typedef __int128 Int128;

using WordValues = std::unordered_map<std::string_view, std::uint64_t>;
using ScaleValues = std::unordered_map<std::string_view, Int128>;

// "cero" to "veintinueve", 34 words.
const WordValues& ONES();
// "treinta" to "noventa".
const WordValues& TENS();
// "cien", "ciento" and both genders of every plural hundred.
const WordValues& HUNDREDS();
// Long scale: "mil" 10^3, "millón" 10^6, "millardo" 10^9, "billón" 10^12, ...
const ScaleValues& SCALES();
// Lone digit words the cardinal converter leaves spelled out.
const std::vector<std::string_view>& PASSTHROUGH();

// Lower-case number words to their value; nothing when a word is not a number
// word, when the value does not fit, or for a zero other than "cero", and
// when a leading "un"/"una" stands before a number word other than a scale
// word: that is the article ("un quince"), while "un millón" is a number.
// Does not lower-case; ignores every word "y".
std::optional<Int128> words_to_number(std::string_view text);

// "cero" 0, "un"/"uno"/"una" 1, ... "nueve" 9; exact match.
std::optional<std::uint8_t> word_to_digit(std::string_view word);

// Some word of the text is a hundreds or scale word.
bool has_hundreds_or_scale_word(std::string_view text);

// The cardinal converter: "veinticinco" -> "25", "menos cinco" -> "-5".
std::optional<std::string> parse(const SpanText& span);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::es::cardinal
