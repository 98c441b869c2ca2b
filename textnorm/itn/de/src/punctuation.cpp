/*
 * Turns a spoken German name of a punctuation mark into the mark itself. parse and reach work from
 * one static table: parse compares the whole lower-cased span with each name, and reach extends
 * over tokens accepted by a phrase set built from the same names.
 */
#include "textnorm/itn/de/punctuation.h"

#include "de_text.h"

namespace textnorm::itn::de::punctuation {

const Pairs& PUNCTUATION() {
    static const Pairs table = {
        {"fragezeichen", "?"}, {"ausrufezeichen", "!"}, {"doppelpunkt", ":"},
        {"semikolon", ";"},    {"punkt", "."},          {"komma", ","},
        {"bindestrich", "-"},  {"gedankenstrich", "\xE2\x80\x94"},
        {"anführungszeichen", "\""}};
    return table;
}

std::optional<std::string> parse(const SpanText& span) {
    // Names in the table must be lower-case, since they are compared with lowered text.
    const std::string t = detail::lowered(span);
    // Equality, not a suffix test, keeps "doppelpunkt" from being read as "punkt".
    for (const auto& [spoken, mark] : PUNCTUATION()) {
        if (t == spoken) return std::string(mark);
    }
    return std::nullopt;
}

namespace {

bool de_punctuation_phrase_holds(std::string_view token_lower) {
    static const WholePhrases phrases(PUNCTUATION());
    return phrases.holds(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, TokenFilter{.all = de_punctuation_phrase_holds});
}

}  // namespace textnorm::itn::de::punctuation
