#include "textnorm/tn/es/telephone.h"

#include "textnorm/tn/es/number_words.h"
#include "group_points.h"

#include "textnorm/tn/integer_text.h"

#include "textnorm/tn/telephone_groups.h"
#include "textnorm/text_util.h"

#include <algorithm>
#include <array>

namespace textnorm::tn::es::telephone {

std::vector<std::string_view> digit_words(std::string_view text) {
    return es::digit_words(text);
}

namespace {

// Lower case; a capital first letter and a full stop or colon after it are read too.
constexpr std::array<std::string_view, 10> kPhoneWords{
    "teléfono", "teléfonos", "tel", "tlf", "tfno", "telf", "móvil", "celular", "fax", "whatsapp",
};

// The word without a full stop or colon after it, when it is a phone word.
bool is_phone_word(std::string_view word) {
    while (!word.empty() && (word.back() == ':' || word.back() == '.')) word.remove_suffix(1);
    if (word.empty()) return false;
    std::string lower(word);
    if (lower.front() >= 'A' && lower.front() <= 'Z') lower.front() = static_cast<char>(lower.front() - 'A' + 'a');
    return std::find(kPhoneWords.begin(), kPhoneWords.end(), lower) != kPhoneWords.end();
}

}  // namespace

const std::span<const std::string_view> PHONE_WORDS{kPhoneWords};

std::optional<std::string> parse(std::string_view span) {
    // "1.000.000" is a grouped number, not digits in groups.
    if (const auto ungrouped = without_group_points(span); ungrouped && all_ascii_digits(*ungrouped)) {
        return std::nullopt;
    }
    return tn::telephone::speak_digit_groups(span, digit_words, "más ");
}

std::optional<std::string> parse_after_word(std::string_view span) {
    const std::string_view t = text::trim(span);
    // Every phone word opens with a letter; most spans offered open with a digit.
    if (t.empty() || !((t.front() | 0x20) >= 'a' && (t.front() | 0x20) <= 'z')) return std::nullopt;
    const std::size_t gap = t.find(' ');
    if (gap == std::string_view::npos || !is_phone_word(t.substr(0, gap))) return std::nullopt;
    const auto groups = tn::telephone::speak_digit_groups(t.substr(gap + 1), digit_words, "más ");
    if (!groups) return std::nullopt;
    return std::string(t.substr(0, gap)) + " " + *groups;
}

std::size_t after_word_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    // The word and the marks glued to it, then digit groups from the next word.
    const char initial = static_cast<char>(tokens.text(start).front() | 0x20);
    if (initial != 't' && initial != 'm' && initial != 'c' && initial != 'f' && initial != 'w') return start;
    std::size_t number = start + 1;
    while (number < last && !tokens.spaced(number)) ++number;
    if (number == last) return start;
    // A telephone number opens with a digit, "+" or "(".
    const char opening = tokens.text(number).front();
    if (!(opening >= '0' && opening <= '9') && opening != '+' && opening != '(') return start;
    std::string word;
    for (std::size_t i = start; i < number; ++i) word += tokens.text(i);
    if (!is_phone_word(word)) return start;
    return digit_groups(tokens, number, last);
}

}  // namespace textnorm::tn::es::telephone
