#pragma once
// The rows of the measure tables and the lookups they share: a row by its
// exact symbol, which unit symbols may end a span (a suffix of the trimmed
// span that passes the boundary test, longest first), and the reading of a
// number before the first unit that fits.

#include "textnorm/text_util.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn {

// One row of a unit table: the symbol as written (exact, case-sensitive;
// "l" and "L" are separate rows) and its spoken forms.
template <class Info>
struct UnitRowOf {
    std::string_view symbol;
    Info info;
};

// The spoken unit with the number one, and with any other number.
struct PluralUnit {
    std::string_view singular;
    std::string_view plural;
};

}  // namespace textnorm::tn

namespace textnorm::tn::detail {

// Tells a symbol spelled as a word of the text's language ("in" in English
// and German): after a space it is that word ("2-1 in extra time", "1992 in
// Berlin"), and only glued to its number ("12in") the unit.
using WordSymbol = bool (*)(std::string_view symbol);

inline bool no_word_symbol(std::string_view) {
    return false;
}

// "in", for the languages where it is a word.
inline bool in_is_a_word(std::string_view symbol) {
    return symbol == "in";
}

inline bool unit_boundary_ok(std::string_view span, std::string_view symbol, WordSymbol word_symbol = no_word_symbol) {
    if (span.size() == symbol.size()) return true;
    const char before = span[span.size() - symbol.size() - 1];
    if (word_symbol(symbol)) return before >= '0' && before <= '9';
    const bool one_letter = symbol.size() == 1 &&
                            ((symbol[0] >= 'a' && symbol[0] <= 'z') || (symbol[0] >= 'A' && symbol[0] <= 'Z'));
    if (one_letter) return before == ' ';
    return before == ' ' || (before >= '0' && before <= '9');
}

// The text ends with the symbol and the symbol stands apart from what comes
// before it: a one-letter symbol after a space, a word symbol after an ASCII
// digit, any other after either ("5km" passes for "km", "5m" fails for "m");
// a text equal to the symbol passes.
inline bool ends_with_unit(std::string_view text, std::string_view symbol, WordSymbol word_symbol = no_word_symbol) {
    return !symbol.empty() && text.ends_with(symbol) && unit_boundary_ok(text, symbol, word_symbol);
}

template <class Row>
std::optional<decltype(Row::info)> lookup_unit(std::span<const Row> rows, std::string_view symbol) {
    for (const Row& row : rows) {
        if (row.symbol == symbol) return row.info;
    }
    return std::nullopt;
}

template <class Row>
std::vector<const Row*> unit_candidates(std::span<const Row> rows, std::string_view span,
                                       WordSymbol word_symbol = no_word_symbol) {
    const std::string_view trimmed = text::trim(span);
    std::vector<const Row*> found;
    if (trimmed.empty()) return found;
    // Longest symbol first, rows of one length in table order: each row goes
    // after every row found before it that is not shorter. A symbol ends the
    // text only if its last byte does, which rules out most rows at once.
    const char last = trimmed.back();
    for (const Row& row : rows) {
        if (row.symbol.empty() || row.symbol.back() != last || !ends_with_unit(trimmed, row.symbol, word_symbol)) continue;
        auto at = found.end();
        while (at != found.begin() && (*(at - 1))->symbol.size() < row.symbol.size()) --at;
        found.insert(at, &row);
    }
    return found;
}

// The trimmed span read as a number and a unit: for each candidate unit,
// longest symbol first, `speak(number, info)` gets the trimmed non-empty text
// before the symbol; the first reading it gives is the result.
template <class Row, class Speak>
std::optional<std::string> speak_measure(std::span<const Row> rows, std::string_view span, Speak&& speak,
                                         WordSymbol word_symbol = no_word_symbol) {
    const std::string_view trimmed = text::trim(span);
    if (trimmed.empty()) return std::nullopt;
    for (const Row* row : unit_candidates(rows, trimmed, word_symbol)) {
        const std::string_view number = text::trim(trimmed.substr(0, trimmed.size() - row->symbol.size()));
        if (number.empty()) continue;
        if (std::optional<std::string> spoken = speak(number, row->info)) return spoken;
    }
    return std::nullopt;
}

}  // namespace textnorm::tn::detail
