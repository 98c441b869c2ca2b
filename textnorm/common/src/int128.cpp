/*
 * Does 128-bit integer arithmetic that reports overflow as an empty result, and turns such
 * integers into decimal text and back. Parsing runs each step through the checked operations, so a
 * number too large yields nothing, not a wrapped value.
 */
#include "textnorm/int128.h"

#include <algorithm>

namespace textnorm {

std::optional<Int128> checked_add(Int128 a, Int128 b) {
    Int128 out = 0;
    if (__builtin_add_overflow(a, b, &out)) return std::nullopt;
    return out;
}

std::optional<Int128> checked_mul(Int128 a, Int128 b) {
    Int128 out = 0;
    if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
    return out;
}

// Accepts digits alone: a sign, a space or empty text gives nothing.
std::optional<Int128> parse_digits(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    Int128 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto scaled = checked_mul(value, 10);
        if (!scaled) return std::nullopt;
        const auto next = checked_add(*scaled, c - '0');
        if (!next) return std::nullopt;
        value = *next;
    }
    return value;
}

std::string to_decimal(Int128 value) {
    if (value == 0) return "0";
    // Work on the negative side so that the smallest value needs no negation.
    const bool negative = value < 0;
    Int128 v = negative ? value : -value;
    std::string out;
    while (v != 0) {
        // v % 10 lies in -9..0 here: -42 yields 2, then 4, hence the reversal.
        const auto digit = static_cast<int>(-(v % 10));
        out.push_back(static_cast<char>('0' + digit));
        v /= 10;
    }
    if (negative) out.push_back('-');
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace textnorm
