#pragma once
// Integers as the written-to-spoken classes read them: an optional sign, then
// ASCII digits only, inside the range of the type. Anything else, or a value
// that does not fit, is no number (never wrapped or clipped).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn {

// Optional "+" or "-", then one or more ASCII digits.
std::optional<std::int64_t> parse_i64(std::string_view text);

// Optional "+", then one or more ASCII digits.
std::optional<std::uint32_t> parse_u32(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);

// Non-empty ASCII digits only (no sign) as an unsigned 32-bit value.
std::optional<std::uint32_t> read_u32_digits(std::string_view text);

// Non-empty and made of ASCII digits only.
bool all_ascii_digits(std::string_view text);

// Places listed after 第 ("1,2": first and second, never twelve): pieces of
// one or two digits, none starting with 0, joined by commas (so no group of
// three). Their values in order; nothing without a comma or for another shape.
std::optional<std::vector<std::int64_t>> listed_places(std::string_view digits);

}  // namespace textnorm::tn

namespace textnorm {

// The ASCII digits of the text, in order.
std::string keep_ascii_digits(std::string_view text);

}  // namespace textnorm
