/*
 * Turns short written forms into spoken words by trying four readings in turn: a table of fixed
 * spellings, "No. " before a number, "St" before a capitalised name, and capital initials with
 * dots. The span is trimmed once in parse, and the first reading that succeeds is returned. A span
 * that fits none of them gives nullopt.
 */
#include "textnorm/tn/en/whitelist.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/cardinal.h"

#include <unicode/uchar.h>

#include <iterator>

namespace textnorm::tn::en::whitelist {

namespace {

// Dotted and undotted spellings are separate rows: "Dr" has both, while "Prof" has a row just with
// its dot.
constexpr WordRow kRows[] = {
    {"Dr.", "doctor"},
    {"Dr", "doctor"},
    {"Mrs.", "misses"},
    {"Mrs", "misses"},
    {"Mr.", "mister"},
    {"Mr", "mister"},
    {"Ms.", "miss"},
    {"Ms", "miss"},
    {"Prof.", "professor"},
    {"Jr.", "junior"},
    {"Sr.", "senior"},
    {"Gen.", "general"},
    {"Gov.", "governor"},
    {"Sgt.", "sergeant"},
    {"Capt.", "captain"},
    {"Lt.", "lieutenant"},
    {"Rev.", "reverend"},
    {"e.g.", "for example"},
    {"i.e.", "that is"},
    {"etc.", "et cetera"},
    {"vs.", "versus"},
    {"vs", "versus"},
    {"ft.", "feet"},
    {"oz.", "ounces"},
    {"lb.", "pounds"},
    {"lbs.", "pounds"},
    {"Ave.", "avenue"},
    {"Blvd.", "boulevard"},
    {"Dept.", "department"},
    {"Inc.", "incorporated"},
    {"Corp.", "corporation"},
    {"Ltd.", "limited"},
    {"Co.", "company"},
    {"approx.", "approximately"},
    {"tv", "TV"},
    {"ssn", "SSN"},
    {"401(k)", "four oh one k"},
};
// Adding or removing a row stops the build until this count is changed with it.
static_assert(std::size(kRows) == 37);

}  // namespace

const WordTable WHITELIST{kRows};

namespace {

// Capital first letter: ASCII, or any Unicode upper-case letter from U+00C0 on.
bool starts_upper(std::string_view s) {
    // Decoded first, so that a letter of several bytes is judged whole and not by its lead byte.
    const auto cps = text::code_points(s);
    if (cps.empty()) return false;
    const char32_t c = cps.front().cp;
    if (c >= U'A' && c <= U'Z') return true;
    return c >= 0xC0 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE) != 0;
}

// "St. John" gives "saint John". The name must be a single word with a capital, so "St. john" and
// "St. Mary Ann" are refused.
std::optional<std::string> saint(std::string_view s) {
    std::string_view rest;
    if (s.starts_with("St. ")) {
        rest = s.substr(4);
    } else if (s.starts_with("St ")) {
        rest = s.substr(3);
    } else {
        return std::nullopt;
    }
    rest = text::trim(rest);
    if (rest.empty() || !starts_upper(rest) || rest.find(' ') != std::string_view::npos) return std::nullopt;
    return "saint " + std::string(rest);
}

// "U.S." gives "US", with the letters joined and no space between them. One letter alone, as in
// "A.", is too few, and "A B" fails for want of a dot.
std::optional<std::string> initials(std::string_view s) {
    if (s.find('.') == std::string_view::npos) return std::nullopt;
    std::string letters;
    std::size_t pieces = 0;
    std::size_t start = 0;
    // The index runs one past the last byte, so a final piece with no dot after it, like the S in
    // "U.S", is still taken.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] != '.' && s[i] != ' ') continue;
        const std::string_view piece = s.substr(start, i - start);
        start = i + 1;
        // A closing dot or a dot followed by a space leaves an empty piece, which is no error.
        if (piece.empty()) continue;
        if (piece.size() != 1 || piece[0] < 'A' || piece[0] > 'Z') return std::nullopt;
        letters += piece[0];
        ++pieces;
    }
    if (pieces < 2) return std::nullopt;
    return letters;
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view s = text::trim(span);
    if (auto hit = lookup(WHITELIST, s)) return std::string(*hit);
    // "No. 5" gives "number five". If the rest is no cardinal, control falls through, and initials
    // then refuses the two-letter piece "No".
    if (s.size() > 3 && s.starts_with("No. ")) {
        if (auto number = cardinal::parse(text::trim(s.substr(4)))) return "number " + *number;
    }
    if (auto said = saint(s)) return said;
    return initials(s);
}

}  // namespace textnorm::tn::en::whitelist
