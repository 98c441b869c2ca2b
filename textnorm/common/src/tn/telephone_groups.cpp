#include "textnorm/tn/telephone_groups.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/digit_words.h"

namespace textnorm::tn::telephone {

namespace {

bool is_separator(char c) {
    return c == ' ' || c == '(' || c == ')' || c == '-' || c == '.';
}

bool is_phone_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::vector<std::string> split_digit_groups(std::string_view text) {
    std::vector<std::string> groups;
    std::string current;
    for (const char c : text) {
        if (is_phone_digit(c)) {
            current += c;
        } else if (is_separator(c) && !current.empty()) {
            groups.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) groups.push_back(std::move(current));
    return groups;
}

std::optional<std::string> speak_digit_groups(std::string_view span, DigitWords digit_words,
                                              std::string_view plus_prefix) {
    const std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;
    // A number starts with a digit, "+" or "("; a full stop or dash before it
    // belongs to the text around it ("tel. 030 ...") and must not vanish.
    if (!is_phone_digit(text.front()) && text.front() != '+' && text.front() != '(') return std::nullopt;

    std::size_t digits = 0;
    bool has_separator = false;
    for (const char c : text) {
        if (is_phone_digit(c)) {
            ++digits;
        } else if (is_separator(c)) {
            has_separator = true;
        } else if (c != '+') {
            return std::nullopt;
        }
    }
    if (digits < 7 || !is_phone_digit(text.back()) || !has_separator) return std::nullopt;

    const bool country_code = text.front() == '+';
    const std::string_view body = country_code ? text::trim(text.substr(1)) : text;
    const std::vector<std::string> groups = split_digit_groups(body);
    if (groups.empty()) return std::nullopt;

    std::string out;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0) out += ", ";
        if (i == 0 && country_code) out += plus_prefix;
        out += join_words(digit_words(groups[i]));
    }
    return out;
}

}  // namespace textnorm::tn::telephone
