/*
 * Splits text into tokens that remember what stood before them, and puts tokens back together.
 * Each word between white space loses its edge punctuation one mark at a time, and the middle is
 * cut at a smaller set of marks. A token's separator is a space if it opens a word after the first
 * and empty otherwise, which lets join_tokens and append_token restore the spacing.
 */
#include "textnorm/tokenizer.h"

#include "textnorm/text_util.h"

namespace textnorm {

namespace {

constexpr std::string_view kSpace = " ";
constexpr std::string_view kNone = "";

// Period, comma and colon are in this set but not in the inner one, so "3.14" and "10:30" stay
// whole while a final "." is split off.
bool is_edge_punctuation(char32_t c) {
    switch (c) {
        case U'!': case U'"': case U'(': case U')': case U',': case U'.': case U':': case U';':
        case U'?': case U'[': case U']': case U'`': case U'{': case U'}': case U'\u2032':
        case U'\u2033':
            return true;
        default:
            return false;
    }
}

bool is_inner_split(char32_t c) {
    switch (c) {
        case U'!': case U'\'': case U'(': case U')': case U'?': case U'[': case U']': case U'{':
        case U'}': case U'\u00A7': case U'\u2013':
            return true;
        default:
            return false;
    }
}

// Looks at the bytes at the end of the output, so the en dash has to be matched as its three UTF-8
// bytes.
bool ends_with_glue_character(std::string_view out) {
    if (out.empty()) return false;
    switch (out.back()) {
        case '!': case ')': case '?': case ']': case '}':
            return true;
        default:
            break;
    }
    // U+2013 EN DASH is E2 80 93 in UTF-8.
    return out.size() >= 3 && out.substr(out.size() - 3) == "\xE2\x80\x93";
}

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::vector<Pretoken> tokenize(std::string_view text) {
    std::vector<Pretoken> tokens;
    const auto words = text::split_white_space(text);
    for (std::size_t w = 0; w < words.size(); ++w) {
        const std::string_view word = words[w];
        // White space of any kind or length before a word becomes one space. `emit` clears the
        // separator after the first piece, which marks the rest of the word as glued.
        std::string_view separator = w == 0 ? kNone : kSpace;
        auto emit = [&](std::string_view piece) {
            tokens.push_back({std::string(piece), separator});
            separator = kNone;
        };
        const auto cps = text::code_points(word);
        const std::size_t n = cps.size();
        auto slice = [&](std::size_t from, std::size_t to) {
            // Code points [from, to) of the word as a byte slice.
            const std::size_t begin = cps[from].offset;
            const std::size_t end = to < n ? cps[to].offset : word.size();
            return word.substr(begin, end - begin);
        };

        std::size_t d = 0;
        while (d < n && is_edge_punctuation(cps[d].cp)) ++d;
        // A word made only of edge punctuation gives one token per mark. Past this point cps[d] is
        // not such a mark, so the middle part is never empty.
        if (d == n) {
            for (std::size_t i = 0; i < n; ++i) emit(slice(i, i + 1));
            continue;
        }
        std::size_t a = n;
        while (a - 1 > d && is_edge_punctuation(cps[a - 1].cp)) --a;

        for (std::size_t i = 0; i < d; ++i) emit(slice(i, i + 1));
        std::size_t pending = d;
        // For "(it's)" d is 1 and a is 5: the tokens are "(", "it", "'", "s" and ")".
        for (std::size_t i = d; i < a; ++i) {
            if (!is_inner_split(cps[i].cp)) continue;
            // Skips the empty piece that would arise when two split marks are adjacent or one
            // opens the middle part.
            if (i > pending) emit(slice(pending, i));
            emit(slice(i, i + 1));
            pending = i + 1;
        }
        if (a > pending) emit(slice(pending, a));
        for (std::size_t i = a; i < n; ++i) emit(slice(i, i + 1));
    }
    return tokens;
}

std::string join_tokens(const std::vector<Pretoken>& tokens, std::size_t start, std::size_t end) {
    std::string out;
    // An empty or out-of-range span gives an empty string. Otherwise the first token's separator
    // is left out, so the result starts with its text.
    if (start >= end || end > tokens.size()) return out;
    out = tokens[start].text;
    for (std::size_t i = start + 1; i < end; ++i) {
        out += tokens[i].separator;
        out += tokens[i].text;
    }
    return out;
}

void append_token(std::string& out, std::string_view separator, std::string_view text) {
    if (!separator.empty()) {
        out += separator;
        out += text;
        return;
    }
    // A glued token normally joins directly, but an ASCII letter or digit after one of these marks
    // gets a space: "!" then "five" gives "! five". A period is not among them, so "a." then "b"
    // gives "a.b".
    if (!text.empty() && is_ascii_alnum(text.front()) && ends_with_glue_character(out)) out += ' ';
    out += text;
}

}  // namespace textnorm
