/*
 * Reads a written decimal, a scaled number or a dotted version as English words, and gives nullopt
 * for text in none of these shapes. parse trims the span and picks one of two paths: two dots or a
 * leading "v" send it to version, while other text has its scale cut off and goes to number.
 * number leaves the whole part to signed_words and spells the fraction digit by digit. Calls share
 * nothing but constants.
 */
#include "textnorm/tn/en/decimal.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/integer_text.h"
#include "trim_end.h"

#include <algorithm>
#include <array>

namespace textnorm::tn::en::decimal {

namespace {

constexpr std::array<std::string_view, 6> kScaleWords = {"billion",     "million",     "trillion",
                                                         "quadrillion", "quintillion", "thousand"};

bool is_scale_letter(char c) {
    return c == 'B' || c == 'G' || c == 'K' || c == 'M' || c == 'T';
}

// Whole-number words with the sign read as written, so the smallest 64-bit
// value is read too and "-0" still says "minus".
std::optional<std::string> signed_words(std::string_view digits, bool negative) {
    if (!all_ascii_digits(digits)) return std::nullopt;
    const auto value = parse_i64(negative ? "-" + std::string(digits) : std::string(digits));
    if (!value) return std::nullopt;
    if (negative && *value == 0) return std::string("minus zero");
    return number_to_words(*value);
}

// Takes text whose scale is already cut off. Without a dot it is read only when a scale followed,
// so the "12" of "12 million" passes and a bare "12" does not. "-3.25" has its dot at 2, which
// gives the whole "3" and the fraction "25"; "-.5" has an empty whole and opens with "minus
// point".
std::optional<std::string> number(std::string_view s, bool has_scale) {
    const std::size_t dot = s.find('.');
    if (dot == std::string_view::npos) {
        if (!has_scale) return std::nullopt;
        const bool negative = s.starts_with('-');
        return signed_words(negative ? s.substr(1) : s, negative);
    }
    const bool negative = dot != 0 && s.front() == '-';
    const std::string_view whole = s.substr(negative ? 1 : 0, dot - (negative ? 1 : 0));
    const std::string_view fraction = s.substr(dot + 1);
    if (!all_ascii_digits(fraction)) return std::nullopt;
    if (!whole.empty() && !all_ascii_digits(whole)) return std::nullopt;
    const std::string spelled = spell_digits(fraction);
    if (whole.empty()) return std::string(negative ? "minus " : "") + "point " + spelled;
    const auto words = signed_words(whole, negative);
    if (!words) return std::nullopt;
    return *words + " point " + spelled;
}

// "3.5.17", "v2.10.3", "10.0.19045": a version, each part a number without a
// leading zero, said with "point" between. Parts of up to three digits: three
// alone (two are a decimal, four an address), two or three after a "v", said
// "version". A build's part of four or five digits after a first part of one
// or two: three or four parts, with a "v" or not ("555.123.4567" is dialled).
std::optional<std::string> version(std::string_view s) {
    const bool named = s.size() > 1 && (s.front() == 'v' || s.front() == 'V');
    if (named) s.remove_prefix(1);
    std::string out = named ? "version" : "";
    std::size_t parts = 0;
    std::size_t first_size = 0;
    bool long_part = false;
    // Running up to start == size lets a trailing dot yield one last empty part, which is refused:
    // in "1.2." start reaches 4, the size.
    for (std::size_t start = 0; start <= s.size(); ++parts) {
        const std::size_t end = std::min(s.find('.', start), s.size());
        const std::string_view part = s.substr(start, end - start);
        if (part.empty() || part.size() > 5 || !all_ascii_digits(part) || (part.size() > 1 && part.front() == '0')) {
            return std::nullopt;
        }
        if (parts == 0) first_size = part.size();
        long_part |= part.size() > 3;
        if (!out.empty()) out += parts == 0 ? " " : " point ";
        // The checks above leave one to five digits, so parse_i64 cannot overflow and its result
        // is used untested.
        out += number_to_words(*parse_i64(part));
        start = end + 1;
    }
    if (long_part) {
        if (first_size <= 2 && (parts == 3 || parts == 4)) return out;
        return std::nullopt;
    }
    if (parts == 3 || (named && parts == 2)) return out;
    return std::nullopt;
}

}  // namespace

// The dot and run counts are quick filters. A run counts characters of any kind, so version still
// has to confirm the digits and the number of parts.
bool is_long_version(std::string_view span) {
    std::string_view s = text::trim(span);
    if (s.size() > 1 && (s.front() == 'v' || s.front() == 'V')) s.remove_prefix(1);
    if (s.empty() || s.find('.') == s.rfind('.')) return false;
    std::size_t run = 0;
    bool has_long_part = false;
    for (const char c : s) {
        run = c == '.' ? 0 : run + 1;
        has_long_part |= run > 3;
    }
    return has_long_part && version(s).has_value();
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view s = text::trim(span);
    if (s.empty()) return std::nullopt;
    if (s.find('.') != s.rfind('.') || s.front() == 'v' || s.front() == 'V') return version(s);
    std::string_view digits = s;
    std::string_view scale;
    // No scale word ends in another, so at most one matches and the list's order is free. A scale
    // word standing alone stays in digits, and number refuses it.
    for (const auto word : kScaleWords) {
        if (!s.ends_with(word)) continue;
        const std::string_view before = detail::trim_end(s.substr(0, s.size() - word.size()));
        if (!before.empty()) {
            digits = before;
            scale = word;
        }
        break;
    }
    // A letter is a scale only after a space: "3.5 M" keeps "M" as written, while "3.5M" leaves
    // "5M" as the fraction and is refused.
    if (scale.empty() && s.size() >= 2 && is_scale_letter(s.back()) && s[s.size() - 2] == ' ') {
        const std::string_view before = detail::trim_end(s.substr(0, s.size() - 1));
        if (!before.empty()) {
            digits = before;
            scale = s.substr(s.size() - 1);
        }
    }
    auto spoken = number(digits, !scale.empty());
    if (!spoken || scale.empty()) return spoken;
    return *spoken + ' ' + std::string(scale);
}

}  // namespace textnorm::tn::en::decimal
