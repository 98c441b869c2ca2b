#pragma once
// German scores and ratios: "2:1" is "zwei zu eins". A right side of one
// digit is never the minutes of a clock time, so such a pair is a score
// wherever it stands; after a word about a game or a ratio ("Endstand",
// "gewann mit", "Verhältnis") any pair of up to three digits each is one
// ("Halbzeit 10:12"). The words stay as written. Pure, thread-safe.

#include "textnorm/tn/announced_number.h"
#include "textnorm/tn/tn_class.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::de::score {

// "N:M" with a right side of one digit.
std::optional<std::string> parse(std::string_view span);

// The words that announce a score and those that may stand between.
extern const tn::AnnouncingWords SCORE_WORDS;

// Such a word, up to three linking words, then "N:M" of up to three digits each.
std::optional<std::string> parse_after_word(std::string_view span);

// The sentence chain's class: a score after such a word, else `parse`.
std::optional<std::string> parse_in_sentence(std::string_view span);
std::size_t sentence_reach(const SpanTokens& tokens, std::size_t start, std::size_t last);

}  // namespace textnorm::tn::de::score
