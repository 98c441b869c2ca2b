/*
 * Supplies the Hindi digit words and English symbol names with which the shared reader spells out
 * an electronic address; the parsing itself is left to that reader.
 */
#include "textnorm/tn/hi/electronic.h"

namespace textnorm::tn::hi::electronic {

// The digit words stand in value order, "shunya" first.
constexpr SpelledElectronicWords WORDS{
    .at_word = "at",
    .dot_joiner = " dot ",
    .https_prefix = "h t t p s colon slash slash",
    .http_prefix = "h t t p colon slash slash",
    .colon = "colon",
    .underscore = "underscore",
    .tilde = "tilde",
    .dash = "dash",
    .slash = "slash",
    .digits = {"shunya", "ek", "do", "teen", "chaar", "paanch", "chhah", "saat", "aath", "nau"},
    .strict_edges = true,
};

std::optional<std::string> parse(std::string_view span) {
    return parse_spelled_electronic(span, WORDS);
}

}  // namespace textnorm::tn::hi::electronic
