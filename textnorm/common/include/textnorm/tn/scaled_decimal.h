#pragma once
// The decimal reader shared by the Japanese and Chinese decimal classes: an
// optional "-", integer digits (possibly none), one decimal separator and the
// fraction digits, optionally followed by a large-number scale word in romanized
// form ("1.5man", "2.3 yi"). The integer part is said as a number, the
// fraction digit by digit. Pure, thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn {

struct ScaledDecimalStyle {
    // Scale words, tried in this order at the end of the text.
    std::string_view first_scale;
    std::string_view second_scale;
    // "," separates the fraction when the number has no "." and its commas do
    // not group thousands ("1,5" but not "1,234").
    bool comma_is_separator;
    std::string (*number_words)(std::int64_t value);
    // Digit words of the ASCII digits of the text, joined by single spaces.
    std::string (*spell_digits)(std::string_view digits);
    std::string_view point_word;  // between integer and fraction words
    std::string_view minus_word;  // before a negative number
};

// Whether the part of the text before any "." is 1 to 3 ASCII digits followed
// by one or more groups of "," and exactly 3 digits ("1,000", "12,345.6"): such
// commas separate thousands and are never a decimal mark.
bool has_thousands_commas(std::string_view text);

// The spoken decimal of the trimmed span, or nothing when it is no such
// number or its integer part does not fit in signed 64 bits.
std::optional<std::string> parse_scaled_decimal(std::string_view span, const ScaledDecimalStyle& style);

}  // namespace textnorm::tn
