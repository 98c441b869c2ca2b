#pragma once
// Spanish telephone class: a number of at least seven digits with separators,
// said group by group, digit by digit ("+34 91 123 45 67" is "mas tres
// cuatro, nueve uno, ..."). Pure, thread-safe.

#include "textnorm/tn/announced_number.h"
#include "textnorm/tn/tn_class.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::es::telephone {

// The Spanish digit word of every ASCII digit of the text, in order; entries
// refer to static words.
std::vector<std::string_view> digit_words(std::string_view text);

std::optional<std::string> parse(std::string_view span);

// The words that announce a telephone number ("teléfono", "móvil", "llame")
// and those that may stand between it and the number ("es", "al", "de").
extern const tn::AnnouncingWords PHONE_WORDS;

// Such a word, up to three linking words, then the number, read in its groups
// even where full stops or spaces group it as thousands would ("Mi teléfono
// es 912.345.678"); the words stay as written.
std::optional<std::string> parse_after_word(std::string_view span);

// The span opens with such a word: the linking words and the number's tokens.
std::size_t after_word_reach(const SpanTokens& tokens, std::size_t start, std::size_t last);

}  // namespace textnorm::tn::es::telephone
