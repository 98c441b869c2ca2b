#include "textnorm/tn/ja/electronic.h"

namespace textnorm::tn::ja::electronic {

// Entries in digits are ordered by value, zero first.
constexpr SpelledElectronicWords WORDS{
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

std::optional<std::string> parse(std::string_view span) {
    return parse_spelled_electronic(span, WORDS);
}

}  // namespace textnorm::tn::ja::electronic
