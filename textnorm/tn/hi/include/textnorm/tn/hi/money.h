#pragma once
// Hindi money class: an amount with "₹", "Rs", "Rs.", "$", "€", "£" or "¥"
// before it, or "₹", "INR", "€" or "EUR" after it, optionally with "crore",
// "lakh" or "hazaar", in romanized Hindi ("das rupaye aur pachaas paise").
// "." is the decimal mark; "," only groups digits. Pure, thread-safe.

#include "textnorm/tn/tn_class.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::hi::money {

struct CurrencyInfo {
    std::string_view unit_singular;
    std::string_view unit_plural;
    std::string_view subunit_singular;
    std::string_view subunit_plural;
};

extern const CurrencyInfo RUPEE;
extern const CurrencyInfo DOLLAR;
extern const CurrencyInfo EURO;
extern const CurrencyInfo POUND;
extern const CurrencyInfo YEN;

std::optional<std::string> parse(std::string_view span);
// The furthest end a money span may reach from `start`: any length after a
// sign in front, else a grouped number and a sign behind it.
std::size_t reach(const SpanTokens& tokens, std::size_t start, std::size_t last);

// A written amount ("10.50", "1,00,000") in words with the currency. Digits
// past the second after the mark are read only when they are zeros, so no
// amount is cut short.
std::optional<std::string> parse_amount(std::string_view amount, const CurrencyInfo& currency);

// Units and sub-units in words: "das rupaye aur pachaas paise", "ek paisa",
// "shunya rupaye".
std::string amount_to_words(std::int64_t units, std::int64_t subunits, const CurrencyInfo& currency);

}  // namespace textnorm::tn::hi::money
