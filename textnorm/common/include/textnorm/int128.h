#pragma once
// The signed 128-bit integer of the number readers, and the checked steps
// every reader goes through: an overflow is "not a number", never a wrap.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm {

__extension__ typedef __int128 Int128;

// a + b, or nothing when the sum leaves the 128-bit range.
std::optional<Int128> checked_add(Int128 a, Int128 b);

// a * b, or nothing when the product leaves the 128-bit range.
std::optional<Int128> checked_mul(Int128 a, Int128 b);

// ASCII digits (at least one, nothing else) as a decimal value; nothing when
// the value does not fit. Leading zeros are allowed and vanish.
std::optional<Int128> parse_digits(std::string_view digits);

// Plain decimal: optional "-", digits, no grouping, no leading zeros.
std::string to_decimal(Int128 value);

}  // namespace textnorm
