#include "textnorm/tn/hi/cardinal.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/cardinal_family.h"
#include "textnorm/tn/digit_groups.h"
#include "textnorm/tn/hi/number_words.h"
#include "textnorm/tn/integer_text.h"

namespace textnorm::tn::hi::cardinal {

namespace {

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// ASCII digits, space, ",", "." and U+00A0 only, with at least one digit.
bool has_number_chars_only(std::string_view body) {
    bool digit = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (body.substr(i).starts_with(kNoBreakSpace)) {
            ++i;
        } else if (c != ' ' && c != ',' && c != '.') {
            return false;
        }
    }
    return digit;
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    // A code's zeros are said ("079" is zero, seven, nine).
    if (auto spelled = spell_zero_led(span, spell_digits)) return spelled;
    const std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;
    const bool negative = text.starts_with('-');
    const std::string_view body = negative ? text.substr(1) : text;
    if (!has_number_chars_only(body) || !is_grouped_number(body) || !marks_only_group_digits(body)) {
        return std::nullopt;
    }
    const std::string digits = keep_ascii_digits(body);
    // Read with its sign so the most negative value fits.
    const auto value = parse_i64(negative ? "-" + digits : digits);
    if (!value) return std::nullopt;
    if (negative && *value == 0) return "rhin " + number_to_words(0);
    return number_to_words(*value);
}

}  // namespace textnorm::tn::hi::cardinal
