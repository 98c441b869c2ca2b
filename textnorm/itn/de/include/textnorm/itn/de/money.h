#pragma once
// Spoken German amounts of money in dollars, euros and pounds, written with
// the currency symbol first and a decimal comma ("€5,20"). Pure and thread-safe.

#include "textnorm/span_text.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::de::money {

struct Currency {
    std::array<std::string_view, 2> names;  // an empty name is no name
    std::string_view symbol;
    std::array<std::string_view, 2> subunits;
};

// Searched in this order.
inline constexpr std::array<Currency, 3> CURRENCIES = {{
    {{"dollar", "dollars"}, "$", {"cent", "cents"}},
    {{"euro", "euros"}, "€", {"cent", "cents"}},
    {{"pfund", ""}, "£", {"pence", "penny"}},
}};

// Lower-cases and trims the span itself.
std::optional<std::string> parse(const SpanText& span);

// A number followed by a currency name ("zwanzig dollar" -> "$20"); the text
// is lower-case and trimmed.
std::optional<std::string> currency_amount(std::string_view text);

// A number followed by a sub-unit name ("fünf cent" -> "€0,05"); the text is
// lower-case and trimmed.
std::optional<std::string> subunit_amount(std::string_view text);

// One digit per digit word ("fünf null" -> "50"); nothing for any other word.
std::optional<std::string> digits_from_words(std::string_view text);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::de::money
