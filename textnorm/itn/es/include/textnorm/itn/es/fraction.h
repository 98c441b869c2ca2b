#pragma once
// Spanish spoken fractions with a slash ("tres cuartos" -> "3/4",
// "dos y tres cuartos" -> "2 3/4"). Pure and thread-safe.

#include "textnorm/itn/es/cardinal.h"

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::es::fraction {

// The converter; nothing when the span is no fraction. A few common phrases
// ("un medio", "un cuarto", ...) are answered with themselves.
std::optional<std::string> parse(const SpanText& span);

// A numerator and one denominator word as "n/d"; nothing otherwise.
std::optional<std::string> parse_simple(std::string_view text);

// "un"/"uno"/"una" 1, "dos" 2 ... "nueve" 9.
std::optional<cardinal::Int128> small_number(std::string_view word);

// Value of a denominator word ("cuartos" 4, "cientodosavos" 102), or nothing.
std::optional<cardinal::Int128> denominator_value(std::string_view word);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::es::fraction
