/*
 * Spells out a token that mixes letters, digits and symbols, one piece per run, joined by single
 * spaces. parse first turns away plain words, tokens with inner white space and "and/or", then
 * walks the code points and collects pieces. Flags set during the walk decide at the end whether
 * the mix was worth reading. One character that is no ASCII letter, ASCII digit or listed symbol
 * refuses the whole token.
 */
#include "textnorm/tn/en/word.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/number_words.h"

#include <algorithm>
#include <array>
#include <vector>

namespace textnorm::tn::en::word {

namespace {

struct Symbol {
    char32_t character;
    std::string_view word;
};

// The degree sign U+00B0 and the ordinal mark U+00BA look alike and share one word. The array size
// must match the number of rows: a smaller size fails to compile, a larger one adds empty entries.
constexpr std::array<Symbol, 23> kSymbols{{
    {U'#', "hash"},
    {U'$', "dollar"},
    {U'%', "percent"},
    {U'&', "and"},
    {U'*', "asterisk"},
    {U'+', "plus"},
    {U'/', "slash"},
    {U'=', "equal sign"},
    {U'@', "at"},
    {U'^', "circumflex"},
    {U'_', "underscore"},
    {U'|', "vertical bar"},
    {U'~', "tilde"},
    {U'\u00A3', "pound"},
    {U'\u00A5', "yen"},
    {U'\u00A7', "section"},
    {U'\u00A9', "copyright"},
    {U'\u00AE', "registered trademark"},
    {U'\u00B0', "degree"},
    {U'\u00BA', "degree"},
    {U'\u20A9', "won"},
    {U'\u20AC', "euro"},
    {U'\u2122', "trademark"},
}};

std::optional<std::string_view> symbol_word(char32_t c) {
    for (const Symbol& symbol : kSymbols) {
        if (symbol.character == c) return symbol.word;
    }
    return std::nullopt;
}

// ASCII alone counts, so an accented letter ends in the refusing branch of parse.
bool is_letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool is_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// The range from tab to carriage return is tested here directly, beside the shared helper.
bool has_white_space(const std::vector<text::CodePoint>& cps) {
    for (const auto& cp : cps) {
        if ((cp.cp >= U'\t' && cp.cp <= U'\r') || text::is_white_space(cp.cp)) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    // An empty span also leaves at the next test, since all_of holds for no characters.
    const std::string_view s = text::trim(span);
    // A word of letters alone has no symbol or digits to read (most words).
    if (std::ranges::all_of(s, [](char c) { return is_letter(static_cast<unsigned char>(c)); })) return std::nullopt;
    const auto cps = text::code_points(s);
    if (has_white_space(cps)) return std::nullopt;
    if (s.size() == 6 && text::equals_ignore_ascii_case(s, "and/or")) return std::nullopt;

    std::vector<std::string> pieces;
    bool symbol_seen = false;
    bool small_letter = false;
    bool letter_run = false;
    bool digit_run = false;
    std::size_t i = 0;
    while (i < cps.size()) {
        const char32_t c = cps[i].cp;
        std::size_t end = i + 1;
        if (is_letter(c)) {
            while (end < cps.size() && is_letter(cps[end].cp)) ++end;
            // Indexes count code points but substr needs bytes, so the run ends at the byte offset
            // of the next code point, or at the end of the text.
            const std::size_t to = end < cps.size() ? cps[end].offset : s.size();
            const std::string_view run = s.substr(cps[i].offset, to - cps[i].offset);
            for (const char letter : run) small_letter = small_letter || (letter >= 'a' && letter <= 'z');
            pieces.emplace_back(run);
            letter_run = true;
        } else if (is_digit(c)) {
            while (end < cps.size() && is_digit(cps[end].cp)) ++end;
            const std::size_t to = end < cps.size() ? cps[end].offset : s.size();
            pieces.push_back(spell_digits(s.substr(cps[i].offset, to - cps[i].offset)));
            digit_run = true;
        } else if (const auto word = symbol_word(c)) {
            pieces.emplace_back(*word);
            symbol_seen = true;
        } else {
            return std::nullopt;
        }
        i = end;
    }
    // Without a symbol, the token needs digits and a small letter: "abc12" is read, while "ABC12"
    // and "12" are left to other readers.
    if (!symbol_seen && !(small_letter && letter_run && digit_run)) return std::nullopt;
    std::string out;
    for (const auto& piece : pieces) {
        if (!out.empty()) out += ' ';
        out += piece;
    }
    if (out == s) return std::nullopt;
    return out;
}

}  // namespace textnorm::tn::en::word
