#pragma once
// Japanese decimals: a kanji integer, "点" and digits read one by one become
// "3.05"; "マイナス" directly before one becomes "-". Pure, thread-safe.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::ja::decimal {

struct DecimalMatch {
    std::string text;       // "12.34": integer without separators, "." and the digits
    std::size_t consumed;   // bytes of the input read: integer, "点" and the digits
};

// A decimal at the start of `text` (from a numeral character to the end of
// the input): the whole text before the first "点" must be one numeral, and at
// least one digit character must follow. Nothing otherwise, also when the
// digits run straight into a multiplier ("三点五十"), which has no decimal reading.
std::optional<DecimalMatch> parse_decimal(std::string_view text);

// The text with every decimal rewritten; never fails.
std::string process(std::string_view text);

}  // namespace textnorm::itn::ja::decimal
