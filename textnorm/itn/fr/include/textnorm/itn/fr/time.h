#pragma once
// Spoken French clock times written with "h": "huit heures trente" ->
// "8 h 30", "dix heures moins le quart" -> "9 h 45", "minuit cinq" -> "0 h 05".
// Pure, any thread.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::fr::time {

// The time converter; nothing when the span is no clock time.
std::optional<std::string> parse(const SpanText& span);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::fr::time
