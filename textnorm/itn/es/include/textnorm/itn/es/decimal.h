#pragma once
// Spanish decimals: "tres coma catorce" -> "3,14", "uno punto cinco" -> "1.5",
// "dos coma cinco millones" -> "2,5 millones". Pure and thread-safe.

#include "textnorm/span_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace textnorm::itn::es::decimal {

// The tens words "treinta" 30 to "noventa" 90.
const std::unordered_map<std::string_view, std::uint64_t>& TENS_MAP();

// The converter; nothing when the span is no decimal.
std::optional<std::string> parse(const SpanText& span);

// Spoken digits after the separator as decimal digits ("cero cinco" -> "05").
std::optional<std::string> fraction_digits(std::string_view text);

// The trimmed text before a trailing scale word, and that word.
struct ScaleSplit {
    std::string_view text;
    std::optional<std::string_view> scale;
};
ScaleSplit split_scale_suffix(std::string_view text);

std::optional<std::uint64_t> digit_word_value(std::string_view word);  // 1 to 9
std::optional<std::uint64_t> ones_word_value(std::string_view word);   // 0 to 29
std::optional<std::uint64_t> tens_value(std::string_view word);        // 30 to 90

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::es::decimal
