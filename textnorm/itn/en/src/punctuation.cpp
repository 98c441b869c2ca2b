/*
 * Replaces the spoken name of a punctuation mark with the mark itself, so "question mark" gives
 * "?". One table drives both steps: its words, taken singly, form the token filter, and its full
 * names are then compared with the trimmed lower-case span. A new row therefore needs no other
 * change here.
 */
#include "textnorm/itn/en/punctuation.h"

#include "textnorm/text_util.h"

#include <set>

namespace textnorm::itn::en::punctuation {

namespace {

// The words of the spoken names: a span of other tokens names no mark.
bool is_punctuation_token(std::string_view token) {
    // Built on first use from the table. It holds single words, so "mark question" passes the
    // filter and is turned down later by parse, which compares whole names.
    static const std::set<std::string_view, std::less<>> words = [] {
        std::set<std::string_view, std::less<>> out;
        for (const WordPair& row : PUNCTUATION()) {
            for (const auto w : text::split_white_space(row.spoken)) out.insert(w);
        }
        return out;
    }();
    return words.count(token) != 0;
}

constexpr TokenFilter kFilter{.all = is_punctuation_token};

}  // namespace

const std::vector<WordPair>& PUNCTUATION() {
    // Spoken names must be in lower case with single spaces, because parse compares them for
    // equality with lower-cased text. Several names may share one mark.
    static const std::vector<WordPair> table{
        {"exclamation point", "!"}, {"exclamation mark", "!"}, {"question mark", "?"},
        {"open parenthesis", "("},  {"close parenthesis", ")"}, {"left parenthesis", "("},
        {"right parenthesis", ")"}, {"open bracket", "["},      {"close bracket", "]"},
        {"left bracket", "["},      {"right bracket", "]"},     {"open brace", "{"},
        {"close brace", "}"},       {"left brace", "{"},        {"right brace", "}"},
        {"double quote", "\""},     {"single quote", "'"},      {"forward slash", "/"},
        {"back slash", "\\"},       {"period", "."},            {"dot", "."},
        {"comma", ","},             {"colon", ":"},             {"semicolon", ";"},
        {"hyphen", "-"},            {"dash", "-"},              {"ellipsis", "..."},
        {"ampersand", "&"},         {"asterisk", "*"},          {"at sign", "@"},
        {"hash", "#"},              {"percent", "%"},           {"plus", "+"},
        {"equals", "="},            {"tilde", "~"},             {"underscore", "_"},
        {"pipe", "|"},              {"slash", "/"},
    };
    return table;
}

std::optional<std::string> parse(const SpanText& span) {
    if (!span.passes(kFilter)) return std::nullopt;
    const std::string_view key = text::trim(span.lower());
    for (const WordPair& row : PUNCTUATION()) {
        // The name must cover the whole trimmed span; "comma dash" passes the filter but equals no
        // row.
        if (row.spoken == key) return std::string(row.written);
    }
    return std::nullopt;
}

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, kFilter);
}

}  // namespace textnorm::itn::en::punctuation
