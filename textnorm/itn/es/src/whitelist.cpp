/*
 * Replaces fixed Spanish phrases such as "doctor" with their short written forms, all taken from
 * one table. parse searches a lowered copy of the span, while parse_in_sentence and
 * reach_in_sentence go through WholePhrases objects built from that same table, so a phrase added
 * there serves both routes.
 */
#include "textnorm/itn/es/whitelist.h"

#include "span_text.h"

namespace textnorm::itn::es::whitelist {

namespace {

bool is_boundary(char c) { return c == ' ' || c == ',' || c == '.'; }

// Leftmost occurrence of `phrase` in `text` with a word boundary on both sides.
std::optional<std::size_t> find_whole(std::string_view text, std::string_view phrase) {
    std::size_t from = 0;
    while (from <= text.size()) {
        const auto pos = text.find(phrase, from);
        if (pos == std::string_view::npos) return std::nullopt;
        const std::size_t end = pos + phrase.size();
        const bool start_ok = pos == 0 || is_boundary(text[pos - 1]);
        const bool end_ok = end == text.size() || is_boundary(text[end]);
        if (start_ok && end_ok) return pos;
        // Advances one byte past a rejected hit, not past the whole phrase. In "doctora doctor",
        // the hit for "doctor" at 0 fails because "a" follows it, and the search goes on to the
        // one at 8.
        from = pos + 1;
    }
    return std::nullopt;
}

}  // namespace

const PhrasePairs& WHITELIST() {
    static const PhrasePairs list = {
        {"estados unidos", "EE. UU."},
        {"por ejemplo", "p.ej."},
        {"etcétera", "etc."},
        {"doctora", "Dra."},
        {"doctor", "Dr."},
        {"señorita", "Srta."},
        {"señora", "Sra."},
        {"señor", "Sr."},
        {"ustedes", "Uds."},
        {"usted", "Ud."},
    };
    return list;
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string t = detail::lowered(span);
    for (const auto& [spoken, written] : WHITELIST()) {
        if (spoken == t) return std::string(written);
    }
    // Table order, not position in the text, picks the phrase, and one occurrence is replaced:
    // "señor y doctor" gives "señor y Dr.". The remaining words come back in lower case, because
    // the result starts from t.
    for (const auto& [spoken, written] : WHITELIST()) {
        if (const auto pos = find_whole(t, spoken)) {
            std::string out = t;
            out.replace(*pos, spoken.size(), written);
            return out;
        }
    }
    return std::nullopt;
}

std::optional<std::string> parse_in_sentence(const SpanText& span) {
    static const WholePhrases phrases(WHITELIST());
    return phrases.read(span);
}

namespace {

bool es_whitelist_phrase_holds(std::string_view token_lower) {
    static const WholePhrases phrases(WHITELIST());
    return phrases.holds(token_lower);
}

}  // namespace

std::size_t reach_in_sentence(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, TokenFilter{.all = es_whitelist_phrase_holds});
}

}  // namespace textnorm::itn::es::whitelist
