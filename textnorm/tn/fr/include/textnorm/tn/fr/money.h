#pragma once
// French money class: an amount with "€", "$", "£" or "¥" before it, or "€"
// or "EUR" after it, optionally with a scale word ("$2,5 millions"), in
// French words ("douze euros et cinquante centimes"). Pure, thread-safe.

#include "textnorm/tn/tn_class.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::fr::money {

struct CurrencyInfo {
    std::string_view unit_singular;
    std::string_view unit_plural;
    std::string_view subunit_singular;
    std::string_view subunit_plural;
    bool feminine;  // one is "une", not "un"
};

extern const CurrencyInfo EURO;
extern const CurrencyInfo DOLLAR;
extern const CurrencyInfo POUND;
extern const CurrencyInfo YEN;

std::optional<std::string> parse(std::string_view span);
// The furthest end a money span may reach from `start`: any length after a
// sign in front, else a grouped number and a sign behind it.
std::size_t reach(const SpanTokens& tokens, std::size_t start, std::size_t last);

// A written amount ("12,50", "1 000", "1.000,50") in words with the currency.
// The decimal mark is the last of "," and "." when both occur; a single mark
// between one to three digits (no leading 0) and exactly three digits groups
// thousands ("1,000" is a thousand). More than two fraction digits are read
// only when the extra ones are zeros, so no amount is cut short.
std::optional<std::string> parse_amount(std::string_view amount, const CurrencyInfo& currency);

// Units and cents in words: "douze euros et cinquante centimes",
// "cinquante centimes", "zero euros", "une livre".
std::string amount_to_words(std::int64_t units, std::int64_t cents, const CurrencyInfo& currency);

}  // namespace textnorm::tn::fr::money
