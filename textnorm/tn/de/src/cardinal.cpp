#include "textnorm/tn/de/cardinal.h"

#include "textnorm/tn/de/number_words.h"
#include "signed_digits.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/cardinal_family.h"
#include "textnorm/tn/digit_groups.h"
#include "textnorm/tn/integer_text.h"

namespace textnorm::tn::de::cardinal {

namespace {

// Digits, spaces, no-break spaces and full stops, with at least one digit.
bool has_only_number_chars(std::string_view body) {
    bool digit = false;
    for (const text::CodePoint& cp : text::code_points(body)) {
        if (cp.cp >= U'0' && cp.cp <= U'9') {
            digit = true;
        } else if (cp.cp != U' ' && cp.cp != U'\u00A0' && cp.cp != U'.') {
            return false;
        }
    }
    return digit;
}

// A full stop in a German whole number only separates thousands: it must be
// followed by exactly three digits ("1.5" is a decimal, never fifteen).
bool points_group_thousands(std::string_view body) {
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '.') continue;
        if (i + 3 >= body.size()) return false;
        if (!is_digit(body[i + 1]) || !is_digit(body[i + 2]) || !is_digit(body[i + 3])) return false;
        if (i + 4 < body.size() && is_digit(body[i + 4])) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    // A code's zeros are said ("079" is zero, seven, nine).
    if (auto spelled = spell_zero_led(span, spell_digits)) return spelled;
    std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;
    const bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    if (text.empty() || !has_only_number_chars(text) || !is_grouped_number(text) ||
        !points_group_thousands(text)) {
        return std::nullopt;
    }
    const auto value = detail::read_signed(keep_ascii_digits(text), negative);
    if (!value) return std::nullopt;
    return detail::signed_words(*value, negative, number_to_words, "minus");
}

}  // namespace textnorm::tn::de::cardinal
