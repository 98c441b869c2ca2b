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

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::fr::telephone
