#include "textnorm/tn/de/electronic.h"

#include "textnorm/tn/de/number_words.h"

#include "textnorm/text_util.h"

#include <unicode/uchar.h>

namespace textnorm::tn::de::electronic {

namespace {

constexpr std::string_view kHttps = "h t t p s Doppelpunkt Schrägstrich Schrägstrich";
constexpr std::string_view kHttp = "h t t p Doppelpunkt Schrägstrich Schrägstrich";

// The empty view stands for a character with no spoken name; spell_label tests for it and leaves
// that character out.
std::string_view symbol_word(char c) {
    switch (c) {
        case ':': return "Doppelpunkt";
        case '_': return "Unterstrich";
        case '~': return "Tilde";
        case '-': return "Bindestrich";
        case '/': return "Schrägstrich";
        default: return {};
    }
}

// The mask takes in every Unicode number category, so this holds for letters and digits beyond
// ASCII too, although spell_label says ASCII ones only.
bool is_alphanumeric(char32_t cp) {
    const auto c = static_cast<UChar32>(cp);
    return u_isalpha(c) || (U_MASK(u_charType(c)) & U_GC_N_MASK) != 0;
}

// An empty piece adds nothing, so labels that spell to nothing ("a..b",
// "www." before a non-ASCII label) leave single spaces and no blank at either end.
void append_piece(std::string& out, std::string_view piece) {
    if (piece.empty()) return;
    if (!out.empty()) out += ' ';
    out += piece;
}

}  // namespace

std::string spell_label(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z') {
            append_piece(out, std::string(1, static_cast<char>(c - 'A' + 'a')));
        } else if (c >= 'a' && c <= 'z') {
            append_piece(out, std::string(1, c));
        } else if (c >= '0' && c <= '9') {
            append_piece(out, spell_digits(std::string_view(&c, 1)));
        } else if (const std::string_view word = symbol_word(c); !word.empty()) {
            append_piece(out, word);
        }
    }
    return out;
}

// "Punkt" is added for every full stop, even beside an empty label: "a..b" gives "a Punkt Punkt
// b". A slash doesn't split, so "de/x" is one label, "d e Schrägstrich x".
std::string speak_host(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view label =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        append_piece(out, spell_label(label));
        if (dot == std::string_view::npos) break;
        append_piece(out, "Punkt");
        start = dot + 1;
    }
    return out;
}

std::string speak_url(std::string_view text) {
    // The scheme is tested in lower case but cut from the text as given; it is plain ASCII, so 8
    // or 7 bytes fit both.
    const std::string lower = text::to_lower(text);
    std::string out;
    std::string_view rest = text;
    if (lower.starts_with("https://")) {
        out = kHttps;
        rest.remove_prefix(8);
    } else if (lower.starts_with("http://")) {
        out = kHttp;
        rest.remove_prefix(7);
    }
    append_piece(out, speak_host(rest));
    return out;
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;
    const std::vector<text::CodePoint> cps = text::code_points(text);
    if (cps.empty()) return std::nullopt;
    for (const text::CodePoint& cp : cps) {
        if (text::is_white_space(cp.cp)) return std::nullopt;
    }
    if (!is_alphanumeric(cps.front().cp)) return std::nullopt;
    if (cps.back().cp != U'/' && !is_alphanumeric(cps.back().cp)) return std::nullopt;

    // Text with "@" is settled in this branch and never reaches the web address test below. The
    // split is at the first "@", and a second one in the domain refuses the span.
    if (text.find('@') != std::string_view::npos) {
        const std::size_t at = text.find('@');
        const std::string_view local = text.substr(0, at);
        const std::string_view domain = text.substr(at + 1);
        if (local.empty() || domain.empty() || domain.find('@') != std::string_view::npos) return std::nullopt;
        // A side with nothing speakable is as good as an empty one.
        const std::string spoken_local = speak_host(local);
        const std::string spoken_domain = speak_host(domain);
        if (spoken_local.empty() || spoken_domain.empty()) return std::nullopt;
        return spoken_local + " at " + spoken_domain;
    }

    const std::string lower = text::to_lower(text);
    if (lower.size() < 4) return std::nullopt;
    if (lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("www.")) {
        return speak_url(text);
    }
    return std::nullopt;
}

}  // namespace textnorm::tn::de::electronic
