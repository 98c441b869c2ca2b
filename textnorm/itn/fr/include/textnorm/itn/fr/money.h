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

}  // namespace textnorm::itn::fr::money
