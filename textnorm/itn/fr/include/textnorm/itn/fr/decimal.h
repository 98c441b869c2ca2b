#pragma once
// French decimal numbers with a decimal comma and grouped digits
// ("mille deux cent virgule cinq" -> "1 200,5"), a trailing scale word kept
// ("deux virgule cinq millions" -> "2,5 millions"). Pure, any thread.

#include <cstdint>
#include "textnorm/span_text.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::fr::decimal {

// The decimal converter; nothing when the span is no decimal.
std::optional<std::string> parse(std::string_view span);

// A lower-case decimal without scale word: sign, grouped integer part,
// ",", fraction digits grouped from the left.
std::optional<std::string> parse_unscaled(std::string_view text);

// Integer words ("zero"/"zéro" are 0); nothing when unreadable or out of the
// signed 64-bit range.
std::optional<std::int64_t> integer_value(std::string_view text);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::fr::decimal
