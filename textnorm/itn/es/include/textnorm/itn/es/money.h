#pragma once
// Spanish spoken amounts of money with a currency symbol
// ("veinte euros con cincuenta céntimos" -> "€20,50",
// "dos punto cinco millones de euros" -> "€2.5 millones"). Pure and thread-safe.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::itn::es::money {

struct Currency {
    std::vector<std::string_view> words;  // longer phrases first
    std::string_view symbol;
    std::vector<std::string_view> cents;  // may be empty
};

// The ten currencies in search order.
const std::vector<Currency>& CURRENCIES();

// The converter; nothing when the span is no amount of money. A cent value of
// 100 or more is no amount: the span is declined rather than written wrongly.
std::optional<std::string> parse(const SpanText& span);

// Fallback patterns, on lower-cased trimmed text.
std::optional<std::string> amount_con_cents(std::string_view text);      // "cinco dólares con diez"
std::optional<std::string> amount_with_currency(std::string_view text);  // "cinco dólares"
std::optional<std::string> cents_only(std::string_view text);            // "cincuenta centavos"
std::optional<std::string> cents_with_currency(std::string_view text);   // "cinco chones"

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::es::money
