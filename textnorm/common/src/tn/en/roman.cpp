#include "textnorm/tn/en/roman.h"

#include "textnorm/text_util.h"

#include <unicode/uchar.h>

#include <array>
#include <vector>

namespace textnorm::tn::en {

namespace {

constexpr std::array<std::string_view, 20> kOnes = {
    "zero",    "one",     "two",       "three",    "four",     "five",    "six",
    "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
constexpr std::array<std::string_view, 10> kTens = {"",      "",      "twenty",  "thirty", "forty",
                                                    "fifty", "sixty", "seventy", "eighty", "ninety"};
constexpr std::array<std::string_view, 7> kScales = {"",         "thousand",    "million",
                                                     "billion",  "trillion",    "quadrillion",
                                                     "quintillion"};

std::string below_thousand(std::uint64_t n) {
    std::string out;
    if (n >= 100) {
        out += kOnes[n / 100];
        out += " hundred";
        n %= 100;
        if (n == 0) return out;
        out += ' ';
    }
    if (n < 20) {
        out += kOnes[n];
    } else {
        out += kTens[n / 10];
        if (n % 10 != 0) {
            out += ' ';
            out += kOnes[n % 10];
        }
    }
    return out;
}

bool is_roman_letter(char32_t c) {
    return c == U'I' || c == U'V' || c == U'X' || c == U'i' || c == U'v' || c == U'x';
}

bool is_alnum(char32_t c) {
    return u_isalnum(static_cast<UChar32>(c)) != 0;
}

bool is_blank(char32_t c) {
    return c == U' ' || c == U'\t';
}

}  // namespace

std::string number_to_words(std::uint64_t value) {
    if (value == 0) return std::string(kOnes[0]);
    std::vector<std::string> groups;
    for (std::size_t scale = 0; value > 0; ++scale, value /= 1000) {
        const std::uint64_t group = value % 1000;
        if (group == 0) continue;
        std::string words = below_thousand(group);
        if (scale > 0) {
            words += ' ';
            words += kScales[scale];
        }
        groups.push_back(std::move(words));
    }
    std::string out;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        if (!out.empty()) out += ' ';
        out += *it;
    }
    return out;
}

namespace roman {

std::optional<std::uint64_t> value_of(std::string_view run) {
    if (run.empty() || run.size() >= 8) return std::nullopt;
    const bool upper = run[0] == 'I' || run[0] == 'V' || run[0] == 'X';
    std::string canonical_input;
    for (char c : run) {
        const bool ok = upper ? (c == 'I' || c == 'V' || c == 'X') : (c == 'i' || c == 'v' || c == 'x');
        if (!ok) return std::nullopt;
        canonical_input += static_cast<char>(upper ? c : c - 'a' + 'A');
    }
    // With only I, V and X the values run up to 39: tens as X, then the units.
    static constexpr std::array<std::string_view, 10> kUnits = {"",  "I",  "II",  "III",  "IV",
                                                                "V", "VI", "VII", "VIII", "IX"};
    for (std::uint64_t value = 1; value < 40; ++value) {
        std::string form(value / 10, 'X');
        form += kUnits[value % 10];
        if (form == canonical_input) return value;
    }
    return std::nullopt;
}

std::string spell_enumerators(std::string_view input) {
    const auto cps = text::code_points(input);
    const std::size_t n = cps.size();
    std::string out;
    out.reserve(input.size() + 16);
    std::size_t copied = 0;  // byte offset of input copied so far

    // A marker not in parentheses must start a line (after blanks) or follow
    // one of , . : ; and a single blank.
    auto line_position_ok = [&](std::size_t start) {
        std::size_t i = start;
        while (i > 0 && is_blank(cps[i - 1].cp)) --i;
        if (i == 0 || cps[i - 1].cp == U'\n' || cps[i - 1].cp == U'\r') return true;
        if (start >= 2 && is_blank(cps[start - 1].cp)) {
            const char32_t mark = cps[start - 2].cp;
            return mark == U',' || mark == U'.' || mark == U':' || mark == U';';
        }
        return false;
    };

    std::size_t i = 0;
    while (i < n) {
        if (!is_roman_letter(cps[i].cp) || (i > 0 && is_roman_letter(cps[i - 1].cp))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && is_roman_letter(cps[end].cp)) ++end;
        const std::size_t begin_byte = cps[i].offset;
        const std::size_t end_byte = end < n ? cps[end].offset : input.size();
        const std::string_view run = input.substr(begin_byte, end_byte - begin_byte);
        const auto value = value_of(run);

        bool marker = false;
        if (value) {
            const bool in_parens = i > 0 && cps[i - 1].cp == U'(' && end < n && cps[end].cp == U')' &&
                                   (i < 2 || !is_alnum(cps[i - 2].cp)) &&
                                   (end + 1 >= n || !is_alnum(cps[end + 1].cp));
            const bool closes = end < n && cps[end].cp == U')';
            const bool dotted = end + 1 < n && cps[end].cp == U'.' && text::is_white_space(cps[end + 1].cp);
            marker = in_parens || ((closes || dotted) && line_position_ok(i));
        }
        if (marker) {
            out.append(input.substr(copied, begin_byte - copied));
            out += number_to_words(*value);
            copied = end_byte;
        }
        i = end;
    }
    out.append(input.substr(copied));
    return out;
}

}  // namespace roman
}  // namespace textnorm::tn::en
