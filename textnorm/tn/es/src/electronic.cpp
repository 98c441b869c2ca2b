#include "textnorm/tn/es/electronic.h"

#include "textnorm/tn/spelled_electronic.h"

namespace textnorm::tn::es::electronic {

namespace {

constexpr SpelledElectronicWords kWords{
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

std::string speak_url(std::string_view span) {
    return tn::speak_url(span, kWords);
}

}  // namespace textnorm::tn::es::electronic
