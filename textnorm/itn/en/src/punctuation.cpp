#include "textnorm/itn/en/punctuation.h"

#include "textnorm/text_util.h"

namespace textnorm::itn::en::punctuation {

const std::vector<WordPair>& PUNCTUATION() {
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
    const std::string_view key = text::trim(span.lower());
    for (const WordPair& row : PUNCTUATION()) {
        if (row.spoken == key) return std::string(row.written);
    }
    return std::nullopt;
}

}  // namespace textnorm::itn::en::punctuation
