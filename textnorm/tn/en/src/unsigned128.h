#pragma once
// ASCII digit strings read as unsigned 128-bit values for the amount readers;
// a value that does not fit is no number.

#include "textnorm/tn/en/number_words.h"

#include <optional>
#include <string_view>

namespace textnorm::tn::en::detail {

// One or more ASCII digits and nothing else, within 128 bits unsigned.
inline std::optional<Uint128> parse_u128(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    constexpr Uint128 kMax = ~static_cast<Uint128>(0);
    Uint128 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<unsigned>(c - '0');
        if (value > (kMax - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace textnorm::tn::en::detail
