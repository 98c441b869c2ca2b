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

}  // namespace textnorm::itn::fr::time
