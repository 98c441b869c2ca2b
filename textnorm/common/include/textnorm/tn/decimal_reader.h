#pragma once
// The decimal class of the German, Spanish, French and Hindi written-to-spoken
// chains, read from one table per language: a number with a decimal mark,
// optionally followed by a scale word ("3,14", "-0.5", "2,5 millionen"); the
// whole part in words, the fraction digit by digit. Pure, thread-safe.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::tn {

struct DecimalWords {
    // The decimal marks in order of preference: the first one the number
    // holds is its mark (",": German; ".": Hindi; ".,": Spanish, French).
    std::string_view marks;
    // Scale words after the number, as split_scale_word tries them.
    std::span<const std::string_view> scales;
    std::string (*number_to_words)(std::int64_t value);
    std::string (*spell_digits)(std::string_view digits);
    std::string_view point_word;  // between the whole part and the digits
    std::string_view minus_word;  // before the zero of "-0,5"
};

// "<whole> <point_word> <digits>[ <scale>]" of the trimmed span: the whole
// part is an optional "-" and ASCII digits (none reads as 0), the fraction is
// one or more ASCII digits after the first mark. Nothing for anything else or
// a whole part that does not fit 64 bits.
std::optional<std::string> read_decimal(std::string_view span, const DecimalWords& words);

}  // namespace textnorm::tn
