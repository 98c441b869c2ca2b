/*
 * Passes the span to the shared electronic reader with a constant table of spoken words for marks
 * and digits.
 */
#include "textnorm/tn/zh/electronic.h"

namespace textnorm::tn::zh::electronic {

// The digit words run from zero to nine. Only dot_joiner brings its own spaces at both ends.
constexpr SpelledElectronicWords WORDS{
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

std::optional<std::string> parse(std::string_view span) {
    return parse_spelled_electronic(span, WORDS);
}

}  // namespace textnorm::tn::zh::electronic
