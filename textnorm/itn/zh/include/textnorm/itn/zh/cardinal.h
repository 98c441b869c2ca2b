#pragma once
// Chinese numerals: the value reader, the number formatters and the last
// rewriter of the Chinese chain. Simplified, traditional and financial forms
// mean the same. Pure functions; safe on any number of threads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::zh::cardinal {

// Value of a text that is one whole well-formed numeral (UTF-8); nothing for
// anything else. At most 9,999,999,999,999,999.
std::optional<std::uint64_t> zh_to_number(std::string_view text);

// Value 0..9999 of a numeral without group multipliers; nothing when the
// text is empty or not such a numeral.
std::optional<std::uint64_t> parse_below_ten_thousand(std::string_view text);

// Decimal text with "," between groups of three digits; "-" before negatives.
std::string format_with_commas(std::int64_t n);

// Written form of a whole numeral with commas; a trailing "万" or "亿" stays
// a character ("三万" -> "3万").
std::optional<std::string> format_zh_cardinal(std::string_view text);

// As format_zh_cardinal without commas; a lone "万" or "亿" reads as one.
std::optional<std::string> format_zh_ordinal(std::string_view text);

// Plain decimal digits of zh_to_number.
std::optional<std::string> format_zh_money(std::string_view text);

// Every numeral run that format_zh_cardinal accepts, replaced by its result.
std::string replace_zh_numbers(std::string_view text);

}  // namespace textnorm::itn::zh::cardinal
