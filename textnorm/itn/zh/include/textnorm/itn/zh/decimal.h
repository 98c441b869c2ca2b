#pragma once
// Chinese decimals: "三点五" -> "3.5", "负三点五" -> "-3.5", "一万点五" ->
// "10,000.5". Pure functions; safe on any number of threads.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace textnorm::itn::zh::decimal {

// The whole text with every decimal rewritten.
std::string process(std::string_view text);

// A decimal at the start of `text` (which runs to the end of the input): the
// written form and the number of bytes it covers; nothing when none starts here.
std::optional<std::pair<std::string, std::size_t>> parse_decimal(std::string_view text);

// Each digit character ("零", "〇", "两", ...) as its ASCII digit; characters
// that are not digit characters are skipped.
std::string digits_to_string(std::string_view digits);

}  // namespace textnorm::itn::zh::decimal
