/*
 * Turns written numbers into words through functions the caller supplies for its language. A
 * zero-led digit string is spelled digit by digit, while a grouped number is read as one signed
 * 64-bit value. Both entry points trim the span and return nullopt when the shape does not fit.
 * The grouped path checks characters, then grouping, and parses only the bare digits.
 */
#include "textnorm/tn/cardinal_family.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/digit_groups.h"
#include "textnorm/tn/integer_text.h"

namespace textnorm::tn {

namespace {

constexpr std::string_view NO_BREAK_SPACE = "\u00A0";

// Digits, space, ",", "." and the no-break space only (not the narrow one).
bool allowed_chars(std::string_view body) {
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if ((c >= '0' && c <= '9') || c == ' ' || c == ',' || c == '.') continue;
        if (body.substr(i).starts_with(NO_BREAK_SPACE)) {
            i += NO_BREAK_SPACE.size() - 1;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

// "007" is spelled out; a lone "0" and "-07" are refused.
std::optional<std::string> spell_zero_led(std::string_view span, SpellDigits spell_digits) {
    const std::string_view digits = text::trim(span);
    if (digits.size() < 2 || digits.front() != '0' || !all_ascii_digits(digits)) return std::nullopt;
    return spell_digits(digits);
}

std::optional<std::string> parse_grouped_cardinal(std::string_view span, NumberWords number_to_words,
                                                  std::string_view minus_word) {
    const std::string_view trimmed = text::trim(span);
    if (trimmed.empty()) return std::nullopt;
    const bool negative = trimmed.front() == '-';
    const std::string_view body = negative ? trimmed.substr(1) : trimmed;
    if (!allowed_chars(body)) return std::nullopt;
    const std::string digits = keep_ascii_digits(body);
    // The shape tests need body, since digits has already lost its separators: "1.500" goes on as
    // 1500, but "1.5" is refused.
    if (digits.empty() || !is_grouped_number(body) || !marks_only_group_digits(body)) return std::nullopt;
    const std::optional<std::int64_t> value = parse_i64(digits);
    // Only "-9223372036854775808" gets words here: without its sign it overflows, with it it fits.
    // No minus_word is added.
    if (!value) {
        // The smallest value's magnitude does not fit; the language's own words
        // for it carry the same negative template.
        const std::optional<std::int64_t> smallest = negative ? parse_i64("-" + digits) : std::nullopt;
        if (!smallest) return std::nullopt;
        return number_to_words(*smallest);
    }
    std::string words = number_to_words(*value);
    if (!negative) return words;
    std::string out(minus_word);
    out += ' ';
    out += words;
    return out;
}

}  // namespace textnorm::tn
