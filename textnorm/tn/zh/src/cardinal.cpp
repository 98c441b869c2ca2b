/*
 * Reads a whole number as pinyin words. A zero-led code is offered to the digit speller first;
 * other text has its sign cut off, its characters and grouping checked, and its digits read as one
 * 64-bit value. A check that fails yields nullopt.
 */
#include "textnorm/tn/zh/cardinal.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/cardinal_family.h"
#include "textnorm/tn/digit_groups.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/zh/number_words.h"

namespace textnorm::tn::zh::cardinal {

namespace {


bool only_number_chars(std::string_view body) {
    for (const text::CodePoint& cp : text::code_points(body)) {
        const char32_t c = cp.cp;
        if (!((c >= U'0' && c <= U'9') || c == U' ' || c == U',' || c == U'.' || c == 0xA0)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    // A code's zeros are said ("079" is zero, seven, nine).
    if (auto spelled = spell_zero_led(span, spell_digits)) return spelled;
    const std::string_view t = text::trim(span);
    if (t.empty()) return std::nullopt;
    // With the sign off, the later checks see digits and marks only: "-1,234" is read as 1234 with
    // "fu " in front.
    const bool negative = t.front() == '-';
    const std::string_view body = negative ? t.substr(1) : t;
    if (body.empty() || !only_number_chars(body)) return std::nullopt;
    if (keep_ascii_digits(body).empty() || !is_grouped_number(body)) return std::nullopt;
    if (!marks_only_group_digits(body)) return std::nullopt;
    const auto value = parse_i64(keep_ascii_digits(body));
    if (!value) return std::nullopt;
    const std::string words = number_to_words(*value);
    return negative ? "fu " + words : words;
}

}  // namespace textnorm::tn::zh::cardinal
