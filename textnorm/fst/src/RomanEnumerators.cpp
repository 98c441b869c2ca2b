/*
 * Scans the text by code point and replaces roman numerals written with I, V and X by English
 * words where they act as list markers. Each maximal run of such letters is taken whole, evaluated
 * by `romanValue`, and then checked against its neighbours. A run that passes both tests is
 * written as words; otherwise its letters are copied as they were. Brackets and dots around a
 * marker are not part of the run, so the main loop copies them like other characters.
 */
#include "RomanEnumerators.h"

#include <unicode/uchar.h>

#include <array>
#include <optional>

#include "Unicode.h"
#include "Utf8.h"

namespace textnorm::fst {
namespace {

// The longest numeral up to 39 is XXXVIII with seven letters, so longer runs are copied without
// being evaluated.
constexpr std::size_t kMaxLetters = 7;

// Indexed by value; "zero" holds place 0 so that index and number agree.
constexpr std::array<std::string_view, 20> kOnes{
    "zero",    "one",     "two",       "three",    "four",     "five",    "six",
    "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// The first two places are empty because `words` takes numbers below 20 from `kOnes`.
constexpr std::array<std::string_view, 4> kTens{"", "", "twenty", "thirty"};

bool isRomanLetter(char32_t c) {
    return c == U'I' || c == U'V' || c == U'X' || c == U'i' || c == U'v' || c == U'x';
}

// Value of a canonical numeral of I, V and X (1 to 39), or none.
std::optional<int> romanValue(std::u32string_view run) {
    auto value = [](char32_t c) { return (c == U'I' || c == U'i') ? 1 : (c == U'V' || c == U'v') ? 5 : 10; };
    int total = 0;
    for (std::size_t k = 0; k < run.size(); ++k) {
        int v = value(run[k]);
        // A letter before a larger one is subtracted: "xiv" gives 10 - 1 + 5 = 14.
        total += (k + 1 < run.size() && v < value(run[k + 1])) ? -v : v;
    }
    if (total <= 0) return std::nullopt;
    // Only the canonical spelling of the value counts, so "iiii" or "vx" are not numerals.
    std::u32string canonical;
    int rest = total;
    for (; rest >= 10; rest -= 10) canonical += U'X';
    static constexpr std::array<std::u32string_view, 10> kUnits{U"", U"I", U"II", U"III", U"IV",
                                                                U"V", U"VI", U"VII", U"VIII", U"IX"};
    canonical += kUnits[static_cast<std::size_t>(rest)];
    // Comparing lengths first keeps the loop below within `canonical`. Letters still have to
    // match: "vix" sums to 14 and is as long as "XIV", but differs at its first letter.
    if (canonical.size() != run.size()) return std::nullopt;
    for (std::size_t k = 0; k < run.size(); ++k) {
        if (canonical[k] != (run[k] >= U'a' ? run[k] - (U'a' - U'A') : run[k])) return std::nullopt;
    }
    return total;
}

// Tens and ones are joined by a space, so 23 gives "twenty three" and 20 just "twenty".
std::string words(int n) {
    if (n < 20) return std::string(kOnes[static_cast<std::size_t>(n)]);
    std::string out(kTens[static_cast<std::size_t>(n / 10)]);
    if (n % 10 != 0) out += " " + std::string(kOnes[static_cast<std::size_t>(n % 10)]);
    return out;
}

bool isAlnum(char32_t c) { return u_isalnum(static_cast<UChar32>(c)); }
bool isBlank(char32_t c) { return c == U' ' || c == U'\t'; }

// The run starting at `s` stands where a list marker may: at a line start after
// optional blanks, or after ",", ".", ":" or ";" and a single blank.
bool atListPosition(const std::u32string& t, std::size_t s) {
    std::size_t k = s;
    while (k > 0 && isBlank(t[k - 1])) --k;
    if (k == 0 || t[k - 1] == U'\n') return true;
    if (s >= 2 && isBlank(t[s - 1])) {
        char32_t p = t[s - 2];
        return p == U',' || p == U'.' || p == U':' || p == U';';
    }
    return false;
}

}  // namespace

std::string spell_roman_enumerators(std::string_view text) {
    const std::u32string t = utf8::decode(text).chars;
    const std::size_t n = t.size();
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t k = 0; k < n;) {
        if (!isRomanLetter(t[k]) || (k > 0 && isRomanLetter(t[k - 1]))) {
            utf8::append(out, t[k++]);
            continue;
        }
        std::size_t e = k;
        while (e < n && isRomanLetter(t[e])) ++e;
        const std::u32string_view run(t.data() + k, e - k);
        bool upper = true, lower = true;
        // A lowercase letter rules out `upper` and a capital rules out `lower`, so a mixed run
        // such as "Iv" leaves both false.
        for (char32_t c : run) (c >= U'a' ? upper : lower) = false;

        bool marker = false;
        std::optional<int> value;
        if ((upper || lower) && run.size() <= kMaxLetters && (value = romanValue(run))) {
            // Brackets on both sides are enough anywhere in a line, unless a letter or digit
            // touches them from outside: "see (iv)" qualifies, "f(x)" does not.
            bool parenthesised = k > 0 && t[k - 1] == U'(' && e < n && t[e] == U')' &&
                                 (k < 2 || !isAlnum(t[k - 2])) && (e + 1 >= n || !isAlnum(t[e + 1]));
            // A dot needs whitespace after it, so "II. Results" qualifies while "x.5" and a
            // closing "II." at the end of the text stay as they are.
            bool listed = e < n && (t[e] == U')' || (t[e] == U'.' && e + 1 < n && unicode::isWhitespace(t[e + 1]))) &&
                          atListPosition(t, k);
            marker = parenthesised || listed;
        }
        if (marker) {
            out += words(*value);
        } else {
            for (std::size_t c = k; c < e; ++c) utf8::append(out, t[c]);
        }
        k = e;
    }
    return out;
}

}  // namespace textnorm::fst
