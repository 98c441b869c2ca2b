#pragma once
// German fractions with a slash ("3/4") and mixed numbers ("2 3/4").
// Pure and thread-safe.

#include "textnorm/itn/de/cardinal.h"

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::de::fraction {

// Lower-cases and trims the span itself.
std::optional<std::string> parse(const SpanText& span);

// "numerator/denominator" of lower-case, trimmed text, or nothing.
std::optional<std::string> parse_simple(std::string_view text);

// The value of one denominator word ("viertel" 4, "halbe" 2, "hundertstel" 100).
std::optional<Int128> denominator_value(std::string_view word);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::de::fraction
