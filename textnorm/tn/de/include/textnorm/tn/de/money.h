#pragma once
// German money class: an amount with "$", "€", "£" or "¥" in front, or "€" or
// "EUR" behind, optionally with a scale word ("€2,50", "5 €",
// "€1,5 Milliarden"). Pure, thread-safe.

#include "textnorm/tn/tn_class.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::de::money {

struct CurrencyWords {
    std::string_view unit;
    std::string_view units;
    std::string_view minor_unit;
    std::string_view minor_units;
    // Whether an amount below one is said in minor units alone ("vierzig
    // Cent"): only where that names this currency, as "Cent" names the euro;
    // a dollar amount keeps its unit ("null Dollar und vierzig Cent").
    bool minor_alone = true;
};

// A written amount (digits with "," or "." as decimal mark, or digit groups)
// in the currency; nothing when it is unreadable or does not fit 64 bits.
std::optional<std::string> speak_amount(std::string_view number, const CurrencyWords& currency);

// Whole units and hundredths as words ("zwei Euro und fünfzig Cent").
std::string format_amount(std::int64_t whole, std::int64_t minor, const CurrencyWords& currency);

std::optional<std::string> parse(std::string_view span);
// The furthest end a money span may reach from `start`: any length after a
// sign in front, else a grouped number and a sign behind it.
std::size_t reach(const SpanTokens& tokens, std::size_t start, std::size_t last);

}  // namespace textnorm::tn::de::money
