#include "textnorm/tn/fr/electronic.h"

#include "textnorm/tn/spelled_electronic.h"

namespace textnorm::tn::fr::electronic {

namespace {

constexpr SpelledElectronicWords kWords{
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

}  // namespace textnorm::tn::fr::electronic
