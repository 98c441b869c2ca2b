#pragma once
// Spoken French quantities with a unit: "cinq kilomètres" -> "5 km",
// "moins cinq degrés celsius" -> "-5 °C", "cent kilomètres par heure" ->
// "100 km/h". Pure, any thread.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::fr::measure {

// The measure converter; nothing when the span ends with no unit or its
// number words do not read.
std::optional<std::string> parse(const SpanText& span);

// Number words in digits grouped by three ("mille" -> "1 000"), or a decimal
// with a comma when they hold "virgule".
std::optional<std::string> parse_number(std::string_view words);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::fr::measure
