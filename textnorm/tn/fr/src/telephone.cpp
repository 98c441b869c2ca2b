/*
 * Ties the shared telephone reader to French digit words, with "plus " as the wording for a
 * leading "+". parse reads a number standing alone, while parse_after_word and after_word_reach
 * both depend on the word lists in PHONE_WORDS.
 */
#include "textnorm/tn/fr/telephone.h"

#include "textnorm/tn/fr/number_words.h"

#include "textnorm/tn/telephone_groups.h"

#include <array>

namespace textnorm::tn::fr::telephone {

std::vector<std::string_view> digit_words(std::string_view text) {
    // The fr:: is needed: unqualified, the name would find this very function and recurse without
    // end.
    return fr::digit_words(text);
}

std::vector<std::string> digit_groups(std::string_view text) {
    return tn::telephone::split_digit_groups(text);
}

std::optional<std::string> parse(std::string_view span) {
    return tn::telephone::speak_digit_groups(span, digit_words, "plus ");
}

namespace {

// Lower case; a capital first letter and a full stop, colon or comma after it are read too.
constexpr std::array<std::string_view, 16> kAnnouncing{
    "téléphone", "tél", "tel", "portable", "mobile", "fax", "appelez", "appeler", "appelle", "appelez-nous",
    "appelez-moi", "composez", "joindre", "joignable", "whatsapp", "standard",
};
constexpr std::array<std::string_view, 17> kLinking{
    "est", "au", "le", "la", "du", "de", "mon", "ma", "notre", "votre", "son", "sa", "numéro",
    "fixe", "direct", "ligne", "sur",
};

}  // namespace

const tn::AnnouncingWords PHONE_WORDS = tn::announcing_words(kAnnouncing, kLinking);

std::optional<std::string> parse_after_word(std::string_view span) {
    return tn::telephone::parse_announced(span, PHONE_WORDS, digit_words, "plus ");
}

std::size_t after_word_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    // Here tn:: picks the shared digit_groups; the bare name would mean the splitter defined
    // above.
    return tn::announced_reach(tokens, start, last, PHONE_WORDS, tn::digit_groups);
}

}  // namespace textnorm::tn::fr::telephone
