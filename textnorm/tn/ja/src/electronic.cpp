#include "textnorm/tn/ja/electronic.h"

#include "textnorm/tn/spelled_electronic.h"

namespace textnorm::tn::ja::electronic {

namespace {

constexpr SpelledElectronicWords kWords{
    .at_word = "atto",
    .dot_joiner = " dotto ",
    .https_prefix = "h t t p s koron surasshu surasshu",
    .http_prefix = "h t t p koron surasshu surasshu",
    .colon = "koron",
    .underscore = "anda baa",
    .tilde = "chiruda",
    .dash = "haifen",
    .slash = "surasshu",
    .digits = {"zero", "ichi", "ni", "san", "yon", "go", "roku", "nana", "hachi", "kyuu"},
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

}  // namespace textnorm::tn::ja::electronic
