#pragma once
// Spanish spoken quantities with a unit ("cinco kilómetros" -> "5 km",
// "dos horas y media" -> "2 1/2 h") and spoken sums
// ("dos más tres es igual a cinco" -> "2 + 3 = 5"). Pure and thread-safe.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::itn::es::measure {

struct Unit {
    std::vector<std::string_view> words;  // searched in this order
    std::string_view symbol;
};

// The twenty units in search order: longer phrases before their endings.
const std::vector<Unit>& UNITS();

// The converter; nothing when the span is no quantity.
std::optional<std::string> parse(const SpanText& span);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::es::measure
