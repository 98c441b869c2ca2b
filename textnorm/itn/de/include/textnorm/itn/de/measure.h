#pragma once
// Spoken German quantities with a unit, written as number and symbol
// ("fünf kilometer pro stunde" -> "5 km/h"). Pure and thread-safe.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::de::measure {

// The converter: lower-cases and trims the span itself.
std::optional<std::string> parse(const SpanText& span);

// The number in front of a unit: a fraction, a decimal, a number with a
// scale word, or a whole number. Expects lower-case, trimmed text.
std::optional<std::string> parse_number(std::string_view text);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::de::measure
