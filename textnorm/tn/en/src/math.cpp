/*
 * Reads a simple equation aloud, such as "a+b=5" as "a plus b equals five". parse first sets
 * spaces around each operator, then splits on white space, so every operator is a token of its own
 * however the text was spaced. Each token must be an operator, a run of digits or a run of
 * letters. One token of another kind makes the whole result empty.
 */
#include "textnorm/tn/en/math.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/integer_text.h"

#include <array>

namespace textnorm::tn::en::math {

namespace {

struct Operator {
    char sign;
    std::string_view word;
};

constexpr std::array<Operator, 5> kOperators{{
    {'=', "equals"},
    {'+', "plus"},
    {'-', "minus"},
    {'*', "times"},
    {'/', "divided by"},
}};

std::string spaced_operators(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (const char c : s) {
        bool is_operator = false;
        for (const Operator& op : kOperators) is_operator = is_operator || op.sign == c;
        if (is_operator) {
            out += ' ';
            out += c;
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

bool all_ascii_letters(std::string_view s) {
    for (const char c : s) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return !s.empty();
}

std::optional<std::string> token_words(std::string_view token) {
    if (token.size() == 1) {
        for (const Operator& op : kOperators) {
            if (op.sign == token[0]) return std::string(op.word);
        }
    }
    // Digits that do not fit a signed 64-bit value give nothing, which also ends parse with
    // nothing. A token such as "2.5" is neither digits nor letters and is refused further down.
    if (all_ascii_digits(token)) {
        const auto value = parse_i64(token);
        if (!value) return std::nullopt;
        return number_to_words(*value);
    }
    if (all_ascii_letters(token)) return std::string(token);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view s = text::trim(span);
    // An equals sign is required, so "3-4" or "a/b" alone is left for other readings.
    if (s.find('=') == std::string_view::npos) return std::nullopt;
    const std::string spaced = spaced_operators(s);
    const auto tokens = text::split_white_space(spaced);
    if (tokens.empty()) return std::nullopt;
    std::string out;
    for (const auto token : tokens) {
        auto words = token_words(token);
        if (!words) return std::nullopt;
        if (!out.empty()) out += ' ';
        out += *words;
    }
    return out;
}

}  // namespace textnorm::tn::en::math
