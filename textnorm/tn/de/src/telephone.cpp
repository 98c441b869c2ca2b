#include "textnorm/tn/de/telephone.h"

#include "textnorm/tn/de/number_words.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/amount_marks.h"
#include "textnorm/tn/telephone_groups.h"

#include <array>

namespace textnorm::tn::de::telephone {

std::vector<std::string_view> digit_words(std::string_view text) {
    return de::digit_words(text);
}

std::optional<std::string> parse(std::string_view span) {
    // "1.500.000" is a grouped number, not digits in groups.
    if (is_point_grouped(text::trim(span))) return std::nullopt;
    return tn::telephone::speak_digit_groups(span, digit_words, "plus ");
}

namespace {

// Lower case; a capital first letter and a full stop, colon or comma after it are read too.
constexpr std::array<std::string_view, 20> kAnnouncing{
    "telefon", "tel", "telefonnummer", "handy", "handynummer", "mobil", "mobilnummer", "mobiltelefon",
    "rufnummer", "fax", "faxnummer", "festnetz", "festnetznummer", "anrufen", "rufen", "ruf", "ruft",
    "erreichbar", "whatsapp", "hotline",
};
constexpr std::array<std::string_view, 20> kLinking{
    "ist", "lautet", "lauten", "sind", "unter", "die", "der", "meine", "mein", "unsere", "unser", "ihre",
    "seine", "nummer", "bitte", "auch", "sie", "an", "jederzeit", "direkt",
};

}  // namespace

const tn::AnnouncingWords PHONE_WORDS = tn::announcing_words(kAnnouncing, kLinking);

std::optional<std::string> parse_after_word(std::string_view span) {
    return tn::telephone::parse_announced(span, PHONE_WORDS, digit_words, "plus ");
}

std::size_t after_word_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    return tn::announced_reach(tokens, start, last, PHONE_WORDS, tn::digit_groups);
}

}  // namespace textnorm::tn::de::telephone
