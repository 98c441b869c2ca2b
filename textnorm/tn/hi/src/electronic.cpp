#include "textnorm/tn/hi/electronic.h"

#include "textnorm/tn/spelled_electronic.h"

namespace textnorm::tn::hi::electronic {

namespace {

constexpr SpelledElectronicWords kWords{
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

}  // namespace textnorm::tn::hi::electronic
