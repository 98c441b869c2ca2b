#pragma once
// English decimals: "three point one four" -> "3.14", "point five" -> ".5",
// "one point five million" -> "1.5 million", "five million" -> "5 million".
// Pure and thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::decimal {

// Any case, untrimmed span; nothing when it is no decimal.
std::optional<std::string> parse(std::string_view text);

// A lower-case "point" expression: sign, whole part, ".", fraction digits.
std::optional<std::string> parse_point_number(std::string_view text);

}  // namespace textnorm::itn::en::decimal
