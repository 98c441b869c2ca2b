/*
 * Reads Roman numerals in two ways: roman_to_number takes a whole numeral from 1 to 3999, and
 * spell_enumerators replaces list markers such as "(ii)" or "iv)" inside running text with English
 * words. The second works on code points to judge the surroundings and on byte offsets to cut the
 * text. It collects all markers before writing, because a lone one may have to stay as it is.
 * parse_enumerator limits values to 1 to 39, which words_below_forty relies on.
 */
#include "textnorm/tn/en/roman.h"

#include "textnorm/text_util.h"

#include <unicode/uchar.h>

#include <array>
#include <vector>

namespace textnorm::tn::en::roman {

namespace {

// Markers stop at 39, so the words needed stop there too.
std::string words_below_forty(std::uint32_t n) {
    static constexpr std::array<std::string_view, 20> kOnes = {
        "zero",     "one",     "two",     "three",     "four",     "five",     "six",
        "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
        "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static constexpr std::array<std::string_view, 2> kTens = {"twenty", "thirty"};
    if (n < 20) return std::string(kOnes[n]);
    // The index holds only for 20 to 39: 34 gives kTens[1], "thirty", and then "four".
    std::string out(kTens[n / 10 - 2]);
    if (n % 10 != 0) {
        out += ' ';
        out += kOnes[n % 10];
    }
    return out;
}

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Expects a capital; 0 means no Roman letter and makes roman_to_number refuse the text.
int letter_value(char upper) {
    switch (upper) {
        case 'C': return 100;
        case 'D': return 500;
        case 'I': return 1;
        case 'L': return 50;
        case 'M': return 1000;
        case 'V': return 5;
        case 'X': return 10;
        default: return 0;
    }
}

// Letters beyond X are not needed below 40. In "xl)" the run is just "x", and the "l" after it is
// no closing mark, so nothing matches.
bool is_enumerator_letter(char32_t c) {
    return c == U'I' || c == U'V' || c == U'X' || c == U'i' || c == U'v' || c == U'x';
}

bool is_alphabetic(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

// The numeric type also covers digits of other scripts and signs such as "½".
bool is_alphanumeric(char32_t c) {
    return is_alphabetic(c) ||
           u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

struct Run {
    std::size_t begin_byte;
    std::size_t end_byte;
    std::uint32_t value;
    bool convertible_alone;  // small letters, and "i" or two or more not all "x"
};

}  // namespace

// Leading X letters give the tens and the remainder must equal one unit exactly: "xiv" is one ten
// plus "IV", so 14. "IIII" and "XXXX" are refused, and empty text ends as value 0, which is
// refused too.
std::optional<std::uint32_t> parse_enumerator(std::string_view text) {
    static constexpr std::array<std::string_view, 10> kUnits = {"",  "I",  "II",  "III",  "IV",
                                                                "V", "VI", "VII", "VIII", "IX"};
    std::string upper;
    for (const char c : text) upper += ascii_upper(c);
    std::size_t tens = 0;
    while (tens < upper.size() && upper[tens] == 'X') ++tens;
    if (tens > 3) return std::nullopt;
    const std::string_view rest = std::string_view(upper).substr(tens);
    for (std::uint32_t unit = 0; unit < kUnits.size(); ++unit) {
        if (rest == kUnits[unit]) {
            const std::uint32_t value = static_cast<std::uint32_t>(tens) * 10 + unit;
            if (value == 0) return std::nullopt;
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> roman_to_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string upper;
    for (const char c : text) upper += ascii_upper(c);
    // Bounded by the length: each letter adds or subtracts at most 1000.
    long long total = 0;
    // Going from right to left, a letter smaller than the largest so far is subtracted: "XIV" is 5
    // - 1 + 10 = 14.
    int largest = 0;
    for (auto it = upper.rbegin(); it != upper.rend(); ++it) {
        const int value = letter_value(*it);
        if (value == 0) return std::nullopt;
        if (value < largest) {
            total -= value;
        } else {
            total += value;
            largest = value;
        }
    }
    if (total < 1 || total > 3999) return std::nullopt;
    // The sum alone accepts malformed numerals: "IIII" adds up to 4 and "IC" to 99. Writing the
    // total back gives "IV" and "XCIX", and the mismatch refuses them.
    static constexpr std::array<std::pair<int, std::string_view>, 13> kEncoding{{
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"},
    }};
    std::string canonical;
    long long left = total;
    for (const auto& [value, symbols] : kEncoding) {
        while (left >= value) {
            canonical += symbols;
            left -= value;
        }
    }
    if (canonical != upper) return std::nullopt;
    return static_cast<std::uint32_t>(total);
}

std::string spell_enumerators(std::string_view input) {
    const auto cps = text::code_points(input);
    const std::size_t n = cps.size();

    auto at_line_start = [&](std::size_t start) {
        std::size_t j = start;
        while (j > 0 && (cps[j - 1].cp == U' ' || cps[j - 1].cp == U'\t')) --j;
        return j == 0 || cps[j - 1].cp == U'\n' || cps[j - 1].cp == U'\r';
    };
    // Exactly one white-space character may stand between the mark and the run. The bound on start
    // keeps both look-backs inside the text.
    auto after_clause_mark = [&](std::size_t start) {
        if (start < 2 || !text::is_white_space(cps[start - 1].cp)) return false;
        const char32_t mark = cps[start - 2].cp;
        return mark == U',' || mark == U'.' || mark == U':' || mark == U';';
    };

    std::vector<Run> matched;
    std::size_t i = 0;
    while (i < n) {
        if (!is_enumerator_letter(cps[i].cp)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        bool all_small = true;
        bool all_capital = true;
        bool all_x = true;
        while (end < n && is_enumerator_letter(cps[end].cp)) {
            const char32_t c = cps[end].cp;
            if (c == U'I' || c == U'V' || c == U'X') all_small = false;
            else all_capital = false;
            if (c != U'x' && c != U'X') all_x = false;
            ++end;
        }
        const std::size_t length = end - i;
        const std::size_t begin_byte = cps[i].offset;
        const std::size_t end_byte = end < n ? cps[end].offset : input.size();
        const std::size_t start = i;
        // Move past the run before the checks below, so that each continue makes progress.
        i = end;
        // Mixed case such as "Iv" is no marker. The longest numeral up to 39, "XXXVIII", has seven
        // letters, and a run at the very end has no closing mark.
        if (!(all_small || all_capital) || length >= 8 || end >= n) continue;

        const char32_t next = cps[end].cp;
        // A letter right before the bracket rules the run out, so the "x" of "f(x)" stays.
        const bool parenthesised = start > 0 && cps[start - 1].cp == U'(' && next == U')' &&
                                   (start < 2 || !is_alphabetic(cps[start - 2].cp)) &&
                                   (end + 1 >= n || !is_alphanumeric(cps[end + 1].cp));
        // The dot needs white space after it, which keeps "i.e." whole; a dot that ends the text
        // does not count.
        const bool item_close = (next == U')' && (end + 1 >= n || !is_alphanumeric(cps[end + 1].cp))) ||
                                (next == U'.' && end + 1 < n && text::is_white_space(cps[end + 1].cp));
        // Without an opening bracket the place must suggest a list too: "see part ii) here" is
        // left alone, "one; ii) two" is not.
        const bool line_item = item_close && (at_line_start(start) || after_clause_mark(start));
        if (!parenthesised && !line_item) continue;

        const auto value = parse_enumerator(input.substr(begin_byte, end_byte - begin_byte));
        if (!value) continue;
        // "i" and "iv" may convert on their own; "v", "x" and "xx" need a second marker in the
        // text.
        const bool alone_ok = all_small && (length == 1 ? cps[start].cp == U'i' : !all_x);
        matched.push_back(Run{begin_byte, end_byte, *value, alone_ok});
    }

    // A lone "V." or "(X)" is more likely a letter than a list marker.
    if (matched.empty() || (matched.size() == 1 && !matched.front().convertible_alone)) {
        return std::string(input);
    }
    std::string out;
    out.reserve(input.size() + 16);
    std::size_t copied = 0;
    // Runs lie in text order without overlap, so one forward copy is enough. Brackets and dots lie
    // outside the runs and survive: "(ii) a" becomes "(two) a".
    for (const Run& run : matched) {
        out.append(input.substr(copied, run.begin_byte - copied));
        out += words_below_forty(run.value);
        copied = run.end_byte;
    }
    out.append(input.substr(copied));
    return out;
}

}  // namespace textnorm::tn::en::roman
