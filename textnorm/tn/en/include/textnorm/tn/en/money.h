#pragma once
// English amounts that begin with a currency sign, of the rule-based
// normalizer: "$1.50", "£2.5M", "$15/hr", "$3/kg". Pure, thread-safe.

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

// What an amount may be per, after "/" ("$15/hr", "$3/kg"): as written and
// said after "per".
struct Period {
    std::string_view written;
    std::string_view word;
};
extern const std::span<const Period> PERIODS;

// The span trimmed and spoken as an amount, or nothing.
std::optional<std::string> parse(std::string_view span);

// Whole units or cents in words, "and" before a last group below one hundred
// ("one thousand and fifty"); zero and negatives as plain cardinals.
std::string amount_to_words(std::int64_t amount);

}  // namespace textnorm::tn::en::money
