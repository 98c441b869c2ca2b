#pragma once
// French amounts of money, sign after the amount ("douze euros et cinquante
// centimes" -> "12,50 €"); large amounts keep their scale and currency words
// ("deux millions d'euros" -> "2 millions d'euros"). Pure, any thread.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::fr::money {

// The money converter; nothing when the span is no amount of money.
std::optional<std::string> parse(const SpanText& span);

// One spoken amount in digits, grouped by three ("mille" -> "1 000"), or a
// decimal with a comma when it holds "virgule".
std::optional<std::string> parse_amount(std::string_view text);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::fr::money
