#pragma once
// Spanish telephone class: a number of at least seven digits with separators,
// said group by group, digit by digit ("+34 91 123 45 67" is "mas tres
// cuatro, nueve uno, ..."). Pure, thread-safe.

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

// The words that announce a telephone number, lower case; a capital first
// letter and a full stop or colon after them are read too.
extern const std::span<const std::string_view> PHONE_WORDS;

// A word that announces a telephone number ("teléfono", "Tel.:", "móvil"),
// then the number, read in its groups even where full stops group it as
// thousands would ("teléfono 612.345.678"); the word stays as written.
std::optional<std::string> parse_after_word(std::string_view span);

// The span opens with such a word: the number's tokens after it.
std::size_t after_word_reach(const SpanTokens& tokens, std::size_t start, std::size_t last);

}  // namespace textnorm::tn::es::telephone
