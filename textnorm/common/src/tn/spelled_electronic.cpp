#include "textnorm/tn/spelled_electronic.h"

#include "textnorm/text_util.h"

#include <unicode/uchar.h>

namespace textnorm::tn {

namespace {

bool is_letter_or_digit(char32_t cp) {
    const auto c = static_cast<UChar32>(cp);
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
}

std::string_view symbol_word(char c, const SpelledElectronicWords& words) {
    switch (c) {
        case ':': return words.colon;
        case '_': return words.underscore;
        case '~': return words.tilde;
        case '-': return words.dash;
        case '/': return words.slash;
        default: return {};
    }
}

// Appends a word after one space; an empty word adds nothing.
void append_word(std::string& out, std::string_view word) {
    if (word.empty()) return;
    if (!out.empty()) out += ' ';
    out += word;
}

std::string_view trim_spaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kHttp = "http://";

}  // namespace

std::string spell_chars(std::string_view text, const SpelledElectronicWords& words) {
    std::string out;
    for (const char c : text) {
        if (const std::string_view symbol = symbol_word(c, words); !symbol.empty()) {
            append_word(out, symbol);
        } else if (c >= 'a' && c <= 'z') {
            append_word(out, std::string_view(&c, 1));
        } else if (c >= 'A' && c <= 'Z') {
            const char lower = static_cast<char>(c - 'A' + 'a');
            append_word(out, std::string_view(&lower, 1));
        } else if (c >= '0' && c <= '9') {
            append_word(out, words.digits[static_cast<std::size_t>(c - '0')]);
        }
        // Bytes of non-ASCII characters and other signs are dropped.
    }
    return out;
}

std::string speak_dotted(std::string_view text, const SpelledElectronicWords& words) {
    // Every "." is said, but a piece with nothing speakable adds no word, so
    // "a..b" and "www." keep single spaces and no blank at either end.
    const std::string_view joiner = trim_spaces(words.dot_joiner);
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        append_word(out, spell_chars(
                             text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start),
                             words));
        if (dot == std::string_view::npos) break;
        append_word(out, joiner);
        start = dot + 1;
    }
    return out;
}

std::string speak_url(std::string_view span, const SpelledElectronicWords& words) {
    const std::string lower = text::to_lower(span);
    std::string out;
    std::string_view rest = span;
    // The prefixes are ASCII, so their length in the lower-cased copy is
    // their length in the span.
    if (lower.starts_with(kHttps)) {
        out = words.https_prefix;
        rest.remove_prefix(kHttps.size());
    } else if (lower.starts_with(kHttp)) {
        out = words.http_prefix;
        rest.remove_prefix(kHttp.size());
    }
    append_word(out, speak_dotted(rest, words));
    return out;
}

std::optional<std::string> parse_spelled_electronic(std::string_view span, const SpelledElectronicWords& words) {
    const std::string_view text = text::trim(span);
    if (text.empty()) return std::nullopt;
    // Without "@" only "http..." and "www." are read, and an ASCII first
    // character lowers to itself or its small letter: most words end here.
    if (const auto first = static_cast<unsigned char>(text.front());
        first < 0x80 && (first | 0x20) != 'h' && (first | 0x20) != 'w' && text.find('@') == std::string_view::npos) {
        return std::nullopt;
    }
    const auto cps = text::code_points(text);
    if (cps.empty()) return std::nullopt;
    // An address is one word: the speller would drop the words around it
    // unsaid, and in a sentence they would vanish.
    for (const auto& cp : cps) {
        if (text::is_white_space(cp.cp)) return std::nullopt;
    }
    if (words.strict_edges) {
        if (!is_letter_or_digit(cps.front().cp)) return std::nullopt;
        if (!is_letter_or_digit(cps.back().cp) && cps.back().cp != U'/') return std::nullopt;
    }
    if (const std::size_t at = text.find('@'); at != std::string_view::npos) {
        const std::string_view local = text.substr(0, at);
        const std::string_view domain = text.substr(at + 1);
        // A side with nothing speakable (only signs or non-Latin letters)
        // is as good as an empty one.
        std::string out = speak_dotted(local, words);
        const std::string spoken_domain = speak_dotted(domain, words);
        if (out.empty() || spoken_domain.empty()) return std::nullopt;
        append_word(out, words.at_word);
        append_word(out, spoken_domain);
        return out;
    }
    const std::string lower = text::to_lower(text);
    if (lower.size() < 4) return std::nullopt;
    if (lower.starts_with(kHttp) || lower.starts_with(kHttps) || lower.starts_with("www.")) {
        return speak_url(text, words);
    }
    return std::nullopt;
}

}  // namespace textnorm::tn
