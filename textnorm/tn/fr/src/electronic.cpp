/*
 * Supplies the French words with which the shared speller reads e-mail and web addresses aloud.
 */
#include "textnorm/tn/fr/electronic.h"

namespace textnorm::tn::fr::electronic {

// The dot joiner carries its own spaces, unlike the other entries, and the digit words stand in
// order from 0 to 9.
constexpr SpelledElectronicWords WORDS{
    .at_word = "arobase",
    .dot_joiner = " point ",
    .https_prefix = "h t t p s deux-points barre oblique barre oblique",
    .http_prefix = "h t t p deux-points barre oblique barre oblique",
    .colon = "deux-points",
    .underscore = "tiret bas",
    .tilde = "tilde",
    .dash = "tiret",
    .slash = "barre oblique",
    .digits = {"zero", "un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf"},
    .strict_edges = true,
};

std::optional<std::string> parse(std::string_view span) {
    return parse_spelled_electronic(span, WORDS);
}

}  // namespace textnorm::tn::fr::electronic
