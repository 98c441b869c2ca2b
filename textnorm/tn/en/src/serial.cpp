/*
 * Reads codes that mix letters, digits and symbols, such as "B-8-7", which becomes
 * "B-eight-seven". The text is first checked for characters that cannot be read, then tried as a
 * rate such as "5/s", and otherwise cut at "-" and "/". Each segment is spoken by say_segment,
 * which appends to one shared output string, while the separators are copied between segments.
 */
#include "textnorm/tn/en/serial.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/integer_text.h"

#include <array>

namespace textnorm::tn::en::serial {

namespace {

struct Symbol {
    std::string_view text;  // one character, UTF-8
    std::string_view word;
};

constexpr std::array<Symbol, 12> SYMBOLS{{
    {"#", "hash"},
    {"$", "dollar"},
    {"%", "percent"},
    {"&", "and"},
    {"*", "asterisk"},
    {"+", "plus"},
    {"=", "equals"},
    {"@", "at"},
    {"\u00A3", "pound"},
    {"\u00A5", "yen"},
    {"\u20A9", "won"},
    {"\u20AC", "euro"},
}};

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The symbol at the start of text, or nothing.
const Symbol* symbol_at(std::string_view text) {
    // No symbol's bytes begin another's, so the order of the table does not matter. The pointer
    // returned leads into that static table and stays valid.
    for (const Symbol& symbol : SYMBOLS) {
        if (text.starts_with(symbol.text)) return &symbol;
    }
    return nullptr;
}

bool accepted(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (is_letter(c) || is_digit(c) || c == '-' || c == '/') {
            ++i;
        } else if (const Symbol* symbol = symbol_at(text.substr(i))) {
            // A symbol may take two or three bytes, so the index moves by its whole length and
            // does not land inside a character.
            i += symbol->text.size();
        } else {
            return false;
        }
    }
    return true;
}

// "A1", "AB2", "CO2": capitals then one final 0, 1 or 2.
bool capitals_then_low_digit(std::string_view text) {
    if (text.size() < 2) return false;
    const char last = text.back();
    if (last != '0' && last != '1' && last != '2') return false;
    for (const char c : text.substr(0, text.size() - 1)) {
        if (!is_upper(c)) return false;
    }
    return true;
}

void append_piece(std::string& out, std::string_view piece) {
    // Pieces are parted by a space, except at the start or right after a separator: "A5" gives "A
    // five", but "A-5" gives "A-five".
    if (!out.empty() && !out.ends_with('-') && !out.ends_with('/')) out += ' ';
    out += piece;
}

// "5/s": digits, "/", one letter. Nothing when it is not this form; an
// inner nothing (the value does not fit) ends the whole serial.
std::optional<std::optional<std::string>> rate_form(std::string_view text) {
    const std::size_t slash = text.find('/');
    // The last test leaves exactly one byte after the slash, so "5/ms" is not this form.
    if (slash == std::string_view::npos || slash == 0 || slash + 2 != text.size()) return std::nullopt;
    const std::string_view digits = text.substr(0, slash);
    const char unit = text[slash + 1];
    if (!all_ascii_digits(digits) || !is_letter(unit)) return std::nullopt;
    const std::optional<std::int64_t> value = parse_i64(digits);
    // The form matched but the number is too large. The filled outer optional tells parse to stop
    // here and not try the segments.
    if (!value) return std::optional<std::string>{};
    const char upper = is_upper(unit) ? unit : static_cast<char>(unit - 'a' + 'A');
    return std::optional<std::string>{number_to_words(*value) + " per " + std::string(1, upper)};
}

}  // namespace

bool say_segment(std::string_view segment, std::string& out) {
    // Looked up over the whole segment before any digits are read, because a letter anywhere in it
    // changes how each digit run is said.
    bool has_letter = false;
    for (const char c : segment) has_letter = has_letter || is_letter(c);
    for (std::size_t i = 0; i < segment.size();) {
        const char c = segment[i];
        std::size_t end = i;
        if (is_letter(c)) {
            while (end < segment.size() && is_letter(segment[end])) ++end;
            append_piece(out, segment.substr(i, end - i));
        } else if (is_digit(c)) {
            while (end < segment.size() && is_digit(segment[end])) ++end;
            const std::string_view run = segment.substr(i, end - i);
            const bool leading_zero = run.front() == '0';
            // Round means zeros after the first digit, as in "500"; a single digit counts too.
            const bool round = run.find_first_not_of('0', 1) == std::string_view::npos;
            // Beside letters, a run is a number when it is short or round: "A12" and "A500" are
            // numbers, "A123" is spelled out. Without letters up to four digits make a number, so
            // "2024" is one and "12345" is spelled. A leading zero means spelling in both cases,
            // which keeps the zero heard.
            const bool as_number = has_letter ? !leading_zero && (run.size() <= 2 || round)
                                              : !leading_zero && run.size() <= 4;
            if (as_number) {
                const std::optional<std::int64_t> value = parse_i64(run);
                if (!value) return false;
                append_piece(out, number_to_words(*value));
            } else {
                append_piece(out, spell_digits(run));
            }
        } else if (const Symbol* symbol = symbol_at(segment.substr(i))) {
            append_piece(out, symbol->word);
            end = i + symbol->text.size();
        } else {
            return false;
        }
        i = end;
    }
    return true;
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (t.empty() || !accepted(t)) return std::nullopt;
    bool has_digit = false;
    for (const char c : t) has_digit = has_digit || is_digit(c);
    if (!has_digit || capitals_then_low_digit(t)) return std::nullopt;
    if (auto rate = rate_form(t)) return *rate;
    std::string out;
    std::size_t start = 0;
    // Runs one step past the end so that the last segment is closed as well. An empty segment, as
    // between two dashes, adds nothing.
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i < t.size() && t[i] != '-' && t[i] != '/') continue;
        // Letters count for their own segment only: in "AB-2024" the digits are read as a number,
        // in "AB2024" they are spelled.
        if (!say_segment(t.substr(start, i - start), out)) return std::nullopt;
        if (i < t.size()) out += t[i];
        start = i + 1;
    }
    if (out == t) return std::nullopt;
    return out;
}

}  // namespace textnorm::tn::en::serial
