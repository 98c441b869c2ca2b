#pragma once
// Spoken French fractions: "trois quarts" -> "3/4", "deux et trois quarts" ->
// "2 3/4", "demi" -> "1/2". Pure, any thread.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::fr::fraction {

// The fraction converter, with an optional whole part joined by "et".
std::optional<std::string> parse(const SpanText& span);

// A fraction without whole part as "{numerator}/{denominator}".
std::optional<std::string> parse_fraction(std::string_view text);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::fr::fraction
