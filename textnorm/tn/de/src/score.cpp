#include "textnorm/tn/de/score.h"

#include "textnorm/tn/de/number_words.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"

#include <array>

namespace textnorm::tn::de::score {

namespace {

// Lower case; a capital first letter and a colon after a word are read too.
constexpr std::array<std::string_view, 48> kAnnouncing{
    "spiel", "spiele", "partie", "match", "finale", "halbfinale", "endspiel", "derby", "endstand", "ergebnis",
    "endergebnis", "halbzeit", "halbzeitstand", "pausenstand", "zwischenstand", "spielstand", "stand", "steht",
    "sieg", "heimsieg", "auswärtssieg", "niederlage", "unentschieden", "remis", "gewann", "gewinnt", "gewannen",
    "siegte", "siegt", "siegten", "verlor", "verliert", "verloren", "schlug", "schlugen", "besiegte", "endete",
    "endet", "führt", "führte", "führung", "tore", "satz", "sätze", "verhältnis", "mischverhältnis",
    "maßstab", "torverhältnis",
};
constexpr std::array<std::string_view, 28> kLinking{
    "mit", "war", "ist", "lautete", "lautet", "es", "zur", "nach", "beim", "der", "die", "das", "den", "dem",
    "ein", "einem", "einen", "knapp", "klar", "deutlich", "sogar", "noch", "bereits", "schon", "im", "am",
    "auswärts", "von",
};

// "N:M", each side one to three digits; a right side of one digit when `one_digit_right`.
std::optional<std::string> read_pair(std::string_view text, bool one_digit_right) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view left = text.substr(0, colon);
    const std::string_view right = text.substr(colon + 1);
    if (left.empty() || left.size() > 3 || right.empty() || right.size() > 3) return std::nullopt;
    if (one_digit_right && right.size() != 1) return std::nullopt;
    if (!all_ascii_digits(left) || !all_ascii_digits(right)) return std::nullopt;
    const auto a = parse_u32(left);
    const auto b = parse_u32(right);
    if (!a || !b) return std::nullopt;
    return number_to_words(*a) + " zu " + number_to_words(*b);
}

}  // namespace

const tn::AnnouncingWords SCORE_WORDS = tn::announcing_words(kAnnouncing, kLinking);

std::optional<std::string> parse(std::string_view span) {
    return read_pair(text::trim(span), true);
}

std::optional<std::string> parse_after_word(std::string_view span) {
    const auto split = tn::split_announced(span, SCORE_WORDS);
    if (!split) return std::nullopt;
    const auto pair = read_pair(split->number, false);
    if (!pair) return std::nullopt;
    return std::string(split->lead) + *pair;
}

std::optional<std::string> parse_in_sentence(std::string_view span) {
    if (auto spoken = parse_after_word(span)) return spoken;
    return parse(span);
}

std::size_t sentence_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    // "2:1" is one token; a number without ":" is no score.
    const std::string_view first = tokens.text(start);
    if (first.front() >= '0' && first.front() <= '9') {
        return first.find(':') == std::string_view::npos ? start : one_word(tokens, start, last);
    }
    return tn::announced_reach(tokens, start, last, SCORE_WORDS, one_word);
}

}  // namespace textnorm::tn::de::score
