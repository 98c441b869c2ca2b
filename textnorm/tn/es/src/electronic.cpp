/*
 * Supplies the Spanish words for symbols and digits to the shared electronic speller, which does
 * the parsing; the digits array is indexed by value, so "cero" must stay first.
 */
#include "textnorm/tn/es/electronic.h"

namespace textnorm::tn::es::electronic {

constexpr SpelledElectronicWords WORDS{
    .at_word = "arroba",
    .dot_joiner = " punto ",
    .https_prefix = "h t t p s dos puntos barra barra",
    .http_prefix = "h t t p dos puntos barra barra",
    .colon = "dos puntos",
    .underscore = "guion bajo",
    .tilde = "tilde",
    .dash = "guion",
    .slash = "barra",
    .digits = {"cero", "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve"},
    .strict_edges = true,
};

std::optional<std::string> parse(std::string_view span) {
    return parse_spelled_electronic(span, WORDS);
}

}  // namespace textnorm::tn::es::electronic
