#pragma once
// German decimals with a decimal comma ("3,14") and whole amounts with a
// scale word ("2 millionen"). Pure and thread-safe.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::de::decimal {

// Lower-cases and trims the span itself; nothing when it is no decimal.
std::optional<std::string> parse(const SpanText& span);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::de::decimal
