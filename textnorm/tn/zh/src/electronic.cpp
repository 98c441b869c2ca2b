#include "textnorm/tn/zh/electronic.h"

#include "textnorm/tn/spelled_electronic.h"

namespace textnorm::tn::zh::electronic {

namespace {

constexpr SpelledElectronicWords kWords{
    .at_word = "at",
    .dot_joiner = " dian ",
    .https_prefix = "h t t p s mao hao xie gang xie gang",
    .http_prefix = "h t t p mao hao xie gang xie gang",
    .colon = "mao hao",
    .underscore = "xia hua xian",
    .tilde = "bo lang hao",
    .dash = "gang",
    .slash = "xie gang",
    .digits = {"ling", "yi", "er", "san", "si", "wu", "liu", "qi", "ba", "jiu"},
    .strict_edges = false,
};

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    return parse_spelled_electronic(span, kWords);
}

std::string spell_chars(std::string_view text) {
    return tn::spell_chars(text, kWords);
}

std::string speak_dotted(std::string_view text) {
    return tn::speak_dotted(text, kWords);
}

}  // namespace textnorm::tn::zh::electronic
