#pragma once
// Japanese money class: an amount with "¥", "$", "€" or "£" in front or "円"
// behind, optionally with the scale "man" or "oku" ("$5man" is "go man
// doru"). Pure, thread-safe.

#include "textnorm/tn/tn_class.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::ja::money {

struct CurrencyInfo {
    std::string_view unit;
    std::string_view minor_unit;  // empty: the currency has no hundredth part
};

inline constexpr CurrencyInfo YEN{"en", ""};
inline constexpr CurrencyInfo DOLLAR{"doru", "sento"};
inline constexpr CurrencyInfo EURO{"yuuro", "sento"};
inline constexpr CurrencyInfo POUND{"pondo", "pensu"};

std::optional<std::string> parse(std::string_view span);
// The furthest end a money span may reach from `start`: any length after a
// sign in front, else a grouped number and a sign behind it.
std::size_t reach(const SpanTokens& tokens, std::size_t start, std::size_t last);

// An amount without sign or scale: a full stop, or else a comma, is the
// decimal mark; the minor part is read from its first two characters.
std::optional<std::string> convert_amount(std::string_view amount, const CurrencyInfo& currency);

// The words of major and minor amounts; a currency without a minor unit drops
// the minor amount.
std::string format_amount(std::int64_t major, std::int64_t minor, const CurrencyInfo& currency);

}  // namespace textnorm::tn::ja::money
