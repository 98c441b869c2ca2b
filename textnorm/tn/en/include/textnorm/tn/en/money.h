#pragma once
// English amounts that begin with a currency sign, of the rule-based
// normalizer: "$1.50", "£2.5M", "$15/hr". Pure, thread-safe.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::tn::en::money {

struct Currency {
    std::string_view sign;
    std::string_view unit_singular;
    std::string_view unit_plural;
    std::string_view minor_singular;
    std::string_view minor_plural;
};

// The currencies read, longer signs first ("US$" before "$"); the grammar
// generator reads the same table.
extern const std::span<const Currency> CURRENCIES;

// The span trimmed and spoken as an amount, or nothing.
std::optional<std::string> parse(std::string_view span);

// Whole units or cents in words, "and" before a last group below one hundred
// ("one thousand and fifty"); zero and negatives as plain cardinals.
std::string amount_to_words(std::int64_t amount);

}  // namespace textnorm::tn::en::money
