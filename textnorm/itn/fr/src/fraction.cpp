/*
 * Writes spoken French fractions in figures: "trois quarts" as "3/4", "deux et demi" as "2 1/2".
 * parse first tries a whole number and a fraction on the two sides of the first " et ", then the
 * whole text as one fraction. parse_fraction takes the last word as the denominator and everything
 * before it as the numerator. It compares words as they stand, so its input must already be in
 * lower case, as the text from parse is.
 */
#include "textnorm/itn/fr/fraction.h"

#include "fr_text.h"
#include "textnorm/itn/fr/cardinal.h"
#include "textnorm/text_util.h"

#include <array>
#include <utility>

namespace textnorm::itn::fr::fraction {

namespace {

// Words other than the "-ième" ones are accepted only as written.
constexpr std::array<std::pair<std::string_view, int>, 5> kPlainDenominators = {{
    {"demi", 2}, {"demis", 2}, {"tiers", 3}, {"quart", 4}, {"quarts", 4},
}};

// Compound names need entries of their own because the last word is compared whole:
// "vingt-cinquième" is not found by way of "cinquième".
constexpr std::array<std::pair<std::string_view, int>, 25> kIemeDenominators = {{
    {"quatrième", 4},         {"cinquième", 5},         {"sixième", 6},
    {"septième", 7},          {"huitième", 8},          {"neuvième", 9},
    {"dixième", 10},          {"onzième", 11},          {"douzième", 12},
    {"treizième", 13},        {"quatorzième", 14},      {"quinzième", 15},
    {"seizième", 16},         {"dix-septième", 17},     {"dix-huitième", 18},
    {"dix-neuvième", 19},     {"vingtième", 20},        {"trentième", 30},
    {"quarantième", 40},      {"cinquantième", 50},     {"soixantième", 60},
    {"soixante-dixième", 70}, {"quatre-vingtième", 80}, {"quatre-vingt-dixième", 90},
    {"centième", 100},
}};

std::optional<int> denominator(std::string_view word) {
    for (const auto& [name, value] : kPlainDenominators) {
        if (word == name) return value;
    }
    // Every "-ième" word also takes a plural "s".
    const std::string_view singular = word.ends_with("ièmes") ? word.substr(0, word.size() - 1) : word;
    for (const auto& [name, value] : kIemeDenominators) {
        if (singular == name) return value;
    }
    return std::nullopt;
}

std::optional<Int128> small_or_number(std::string_view words) {
    if (words == "un" || words == "une") return 1;
    return cardinal::words_to_number(words);
}

}  // namespace

std::optional<std::string> parse_fraction(std::string_view input) {
    const std::string_view x = text::trim(input);
    // A lone "demi" needs no numerator. This is also what lets the second half of "deux et demi"
    // read.
    if (x == "demi") return std::string("1/2");
    const auto words = text::split_white_space(x);
    if (words.size() < 2) return std::nullopt;
    const auto denominator_value = denominator(words.back());
    if (!denominator_value) return std::nullopt;

    std::string numerator_words;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (i != 0) numerator_words.push_back(' ');
        numerator_words += words[i];
    }
    const auto numerator = small_or_number(numerator_words);
    if (!numerator) return std::nullopt;
    // Above one, the denominator must be in the plural: "trois quart" is refused, while "deux
    // tiers" passes because "tiers" ends in "s" anyway.
    if (*numerator > 1 && !words.back().ends_with("s")) return std::nullopt;
    // The fraction is not reduced: "deux quarts" stays "2/4".
    return detail::to_decimal(*numerator) + "/" + std::to_string(*denominator_value);
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string text = detail::lowered(span);
    if (const std::size_t at = text.find(" et "); at != std::string::npos) {
        const auto whole = small_or_number(text::trim(std::string_view(text).substr(0, at)));
        const auto fraction = parse_fraction(std::string_view(text).substr(at + 4));
        // When either side does not read, the " et " may belong to the numerator, so the text goes
        // on undivided to parse_fraction.
        if (whole && fraction) return detail::to_decimal(*whole) + " " + *fraction;
    }
    return parse_fraction(text);
}

namespace {

// Every reading ends with a denominator word.
bool holds_fr_denominator(std::string_view token_lower) {
    static const PhraseWords words({"demi", "tiers", "quart", "ième"});
    return words.held_by(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, holds_fr_denominator);
}

}  // namespace textnorm::itn::fr::fraction
