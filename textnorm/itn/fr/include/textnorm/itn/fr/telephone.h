#pragma once
// Spoken French telephone numbers written in pairs: "zéro six douze
// trente-quatre cinquante-six soixante-dix-huit" -> "06 12 34 56 78".
// Pure, any thread.

#include "textnorm/span_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::fr::telephone {

// The telephone converter: at least six digits; nine get a leading 0.
std::optional<std::string> parse(const SpanText& span);

// One exact lower-case digit word to 0..9.
std::optional<std::uint8_t> digit_value(std::string_view word);

}  // namespace textnorm::itn::fr::telephone
