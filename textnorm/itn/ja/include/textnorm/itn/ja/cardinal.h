#pragma once
// Japanese kanji numerals: the 17 numeral characters, the whole-numeral
// reader every Japanese rewriter reads numbers through, comma formatting and
// the cardinal rewriter, last of the Japanese chain.
// All functions are pure and thread-safe.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::ja::cardinal {

// Characters of the longest well-formed numeral (9999 in each of four groups
// plus the three group multipliers); longer runs never parse.
inline constexpr std::size_t MAX_NUMERAL_CHARS = 31;

// Byte length of the numeral character starting at byte `pos` of UTF-8
// `text` ("〇" ... "兆", always 3), or 0 when none starts there.
std::size_t numeral_length_at(std::string_view text, std::size_t pos);

// Value 0-9 of the digit character ("〇", "零", "一" ... "九") at byte `pos`.
std::optional<int> digit_at(std::string_view text, std::size_t pos);

// Value 0-9999 of UTF-8 numeral characters without group multipliers;
// nothing for a malformed sequence or any other character (empty reads 0).
std::optional<std::uint64_t> parse_below_ten_thousand(std::string_view numerals);

// Value of a text that is exactly one well-formed kanji numeral (at most
// 9,999,999,999,999,999); nothing otherwise, including the empty text.
std::optional<std::uint64_t> kanji_to_number(std::string_view text);

// Decimal text of n with "," between groups of three digits ("-1,234").
std::string format_with_commas(std::int64_t n);

// The text with every numeral run that parses replaced by its comma-formatted
// value; runs that do not parse stay as written.
std::string replace_kanji_numbers(std::string_view text);

}  // namespace textnorm::itn::ja::cardinal
