#pragma once
// Roman numerals in English text: the two numeral readers, and the pre-pass
// that spells list markers ("(iv)", "ii.") as number words before rule-based
// or grammar normalization. Pure, thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::roman {

// A list-marker numeral (I, V, X in either case): up to three "X", then
// nothing or "I" to "IX". 1 to 39, or nothing.
std::optional<std::uint32_t> parse_enumerator(std::string_view text);

// A canonically written numeral of C, D, I, L, M, V, X in either case:
// 1 to 3999, or nothing ("IIII" and "IC" are not canonical).
std::optional<std::uint32_t> roman_to_number(std::string_view text);

// The text with list markers' letters replaced by their number words; a
// lone capital or one-letter marker other than "i" is left as written.
std::string spell_enumerators(std::string_view text);

}  // namespace textnorm::tn::en::roman
