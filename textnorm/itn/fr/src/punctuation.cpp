/*
 * Replaces a spoken French punctuation name with its sign. One table serves both entry points:
 * parse compares the whole lowered span with each spoken form, and reach filters sentence tokens
 * through phrases built from the same entries, so a new entry serves both.
 */
#include "textnorm/itn/fr/punctuation.h"

#include "fr_text.h"

namespace textnorm::itn::fr::punctuation {

const std::vector<std::pair<std::string_view, std::string_view>>& PUNCTUATION() {
    // Spoken forms are written in lower case because parse compares them with lowered text.
    // Several names may share a sign, as "tiret" and "trait d'union" do, so the table cannot be
    // read backwards.
    static const std::vector<std::pair<std::string_view, std::string_view>> table = {
        {"point d'interrogation", "?"},
        {"point dinterrogation", "?"},
        {"point d'exclamation", "!"},
        {"point dexclamation", "!"},
        {"guillemet ouvrant", "\u00AB"},
        {"guillemet fermant", "\u00BB"},
        {"parenthèse ouvrante", "("},
        {"parenthèse fermante", ")"},
        {"crochet ouvrant", "["},
        {"crochet fermant", "]"},
        {"accolade ouvrante", "{"},
        {"accolade fermante", "}"},
        {"deux points", ":"},
        {"point virgule", ";"},
        {"trait d'union", "-"},
        {"barre oblique", "/"},
        {"point", "."},
        {"virgule", ","},
        {"tiret", "-"},
        {"arobase", "@"},
        {"dièse", "#"},
        {"pourcent", "%"},
        {"plus", "+"},
        {"égal", "="},
        {"astérisque", "*"},
        {"slash", "/"},
    };
    return table;
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string text = detail::lowered(span);
    for (const auto& [spoken, sign] : PUNCTUATION()) {
        // Equality with the whole text keeps "point" from claiming "point virgule", so entry order
        // does not affect the result.
        if (text == spoken) return std::string(sign);
    }
    return std::nullopt;
}

namespace {

bool fr_punctuation_phrase_holds(std::string_view token_lower) {
    static const WholePhrases phrases(PUNCTUATION());
    return phrases.holds(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, TokenFilter{.all = fr_punctuation_phrase_holds});
}

}  // namespace textnorm::itn::fr::punctuation
