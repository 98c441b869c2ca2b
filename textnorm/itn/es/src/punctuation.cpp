/*
 * Replaces a spoken Spanish punctuation name with its sign, where parse needs the whole span to be
 * one name and reach limits spans to tokens that fit the same list.
 */
#include "textnorm/itn/es/punctuation.h"

#include "span_text.h"

namespace textnorm::itn::es::punctuation {

const std::vector<std::pair<std::string_view, std::string_view>>& PUNCTUATION() {
    static const std::vector<std::pair<std::string_view, std::string_view>> list = {
        {"signo de interrogación", "?"},
        {"signo de exclamación", "!"},
        {"dos puntos", ":"},
        {"punto y coma", ";"},
        {"punto", "."},
        {"coma", ","},
        {"guión", "-"},
    };
    return list;
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string t = detail::lowered(span);
    // The comparison is for equality, so "punto y coma" can't be taken for "punto" and the order
    // of the list doesn't matter here.
    for (const auto& [spoken, mark] : PUNCTUATION()) {
        if (spoken == t) return std::string(mark);
    }
    return std::nullopt;
}

namespace {

bool es_punctuation_phrase_holds(std::string_view token_lower) {
    static const WholePhrases phrases(PUNCTUATION());
    return phrases.holds(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, TokenFilter{.all = es_punctuation_phrase_holds});
}

}  // namespace textnorm::itn::es::punctuation
