/*
 * Turns a decimal, with or without a scale word after it, into words. The scale is cut from the
 * end first, then the separator is chosen, both sides are checked, and the pieces are joined as
 * minus, integer, point, fraction, scale. A span that fails a check yields nullopt as a whole. The
 * integer goes through int64, while the fraction stays text, so its leading zeros survive.
 */
#include "textnorm/tn/scaled_decimal.h"

#include "textnorm/text_util.h"

#include <limits>

namespace textnorm::tn {

namespace {

bool ascii_digits_or_empty(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Digits (possibly none, which is 0) as a non-negative int64, or nothing when
// the value does not fit.
std::optional<std::int64_t> read_magnitude(std::string_view digits) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (const char c : digits) {
        const int digit = c - '0';
        // Tested before multiplying, since signed overflow is undefined. For digit 8 the bound is
        // 922337203685477579, so 9223372036854775808, one above the maximum, is refused.
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The number without the scale word at its end, when something is left.
std::optional<std::string_view> strip_scale(std::string_view text, std::string_view scale) {
    if (scale.empty() || !text.ends_with(scale)) return std::nullopt;
    const std::string_view rest = text::trim(text.substr(0, text.size() - scale.size()));
    if (rest.empty()) return std::nullopt;
    return rest;
}

}  // namespace

bool has_thousands_commas(std::string_view text) {
    const std::string_view integer = text.substr(0, text.find('.'));
    std::size_t lead = 0;
    while (lead < integer.size() && integer[lead] >= '0' && integer[lead] <= '9') ++lead;
    if (lead < 1 || lead > 3 || lead == integer.size()) return false;
    // Each step covers one comma and three digits, and the length test keeps k in range. "1,234"
    // passes; "1,2345" fails at the "5", where a comma is due.
    for (std::size_t at = lead; at < integer.size(); at += 4) {
        if (integer[at] != ',' || integer.size() - at < 4) return false;
        for (std::size_t k = at + 1; k < at + 4; ++k) {
            if (integer[k] < '0' || integer[k] > '9') return false;
        }
    }
    return true;
}

std::optional<std::string> parse_scaled_decimal(std::string_view span, const ScaledDecimalStyle& style) {
    std::string_view number = text::trim(span);
    if (number.empty()) return std::nullopt;

    std::string_view scale;
    if (const auto rest = strip_scale(number, style.first_scale)) {
        number = *rest;
        scale = style.first_scale;
    } else if (const auto rest2 = strip_scale(number, style.second_scale)) {
        number = *rest2;
        scale = style.second_scale;
    }

    char separator = '.';
    if (number.find('.') == std::string_view::npos) {
        // A comma is tried only when there is no point and the style allows it. "1,25" is then a
        // decimal, but "1,234" could be a grouped integer and is refused.
        if (!style.comma_is_separator || number.find(',') == std::string_view::npos) return std::nullopt;
        const std::string_view unsigned_number = number.starts_with('-') ? number.substr(1) : number;
        if (has_thousands_commas(unsigned_number)) return std::nullopt;
        separator = ',';
    }
    const std::size_t cut = number.find(separator);
    if (number.find(separator, cut + 1) != std::string_view::npos) return std::nullopt;
    std::string_view integer = number.substr(0, cut);
    const std::string_view fraction = number.substr(cut + 1);

    // The sign is taken off and said separately, because the integer of "-0.5" is plain 0 and
    // could not carry it.
    const bool negative = integer.starts_with('-');
    if (negative) integer.remove_prefix(1);
    if (!ascii_digits_or_empty(integer)) return std::nullopt;
    // The integer may be empty but the fraction may not: ".5" reads with a zero before the point,
    // "5." is refused.
    if (fraction.empty() || !ascii_digits_or_empty(fraction)) return std::nullopt;

    const auto value = read_magnitude(integer);
    if (!value) return std::nullopt;

    std::string out;
    if (negative) {
        out += style.minus_word;
        out += ' ';
    }
    out += style.number_words(*value);
    out += ' ';
    out += style.point_word;
    out += ' ';
    out += style.spell_digits(fraction);
    if (!scale.empty()) {
        out += ' ';
        out += scale;
    }
    return out;
}

}  // namespace textnorm::tn
