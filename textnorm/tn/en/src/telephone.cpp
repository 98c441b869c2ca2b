#include "textnorm/tn/en/telephone.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/telephone_groups.h"

namespace textnorm::tn::en::telephone {

namespace {

bool all_letters(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

// "1-800-FLOWERS": at least three "-" parts, each all digits or all letters,
// both kinds present, no small letter. Nothing sends the text on to the
// digit-group rule.
std::optional<std::string> letter_word_number(std::string_view text) {
    if (text.find('-') == std::string_view::npos) return std::nullopt;
    for (const char c : text) {
        if (c >= 'a' && c <= 'z') return std::nullopt;
    }
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '-') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() < 3) return std::nullopt;
    bool any_digits = false;
    bool any_letters = false;
    for (const std::string_view part : parts) {
        if (all_ascii_digits(part)) {
            any_digits = true;
        } else if (all_letters(part)) {
            any_letters = true;
        } else {
            return std::nullopt;
        }
    }
    if (!any_digits || !any_letters) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (all_ascii_digits(parts[i])) {
            const std::optional<std::int64_t> value = parse_i64(parts[i]);
            if (!value) return std::nullopt;
            out += number_to_words(*value);
            if (!last) out += ", ";
        } else {
            out += parts[i];
            if (!last) out += ' ';
        }
    }
    return out;
}

}  // namespace

std::vector<std::string_view> digit_words(std::string_view text) {
    return en::digit_words(text);
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (t.empty()) return std::nullopt;
    if (auto lettered = letter_word_number(t)) return lettered;
    return tn::telephone::speak_digit_groups(t, digit_words, "plus ");
}

}  // namespace textnorm::tn::en::telephone
