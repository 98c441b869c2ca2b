#pragma once
// Spanish telephone numbers: spoken digits to grouped digits, with a country
// code after "más" and an extension after "extensión"
// ("más treinta y cuatro seis uno dos ..." -> "+34-612-345-678"). Pure and thread-safe.

#include "textnorm/span_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::itn::es::telephone {

// The converter; nothing when the span is no telephone number.
std::optional<std::string> parse(const SpanText& span);

// "cero" 0, "un"/"uno"/"una" 1, ... "nueve" 9; exact match.
std::optional<std::uint8_t> digit_word_value(std::string_view word);

// Each value (0 to 9) as one decimal digit, in order.
std::string digits_to_string(const std::vector<std::uint8_t>& digits);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::es::telephone
