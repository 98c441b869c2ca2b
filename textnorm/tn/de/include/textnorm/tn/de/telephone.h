#pragma once
// German telephone class: a number of at least seven digits with separators,
// said group by group, digit by digit ("030 1234567" is "null drei null, eins
// zwei drei vier fünf sechs sieben"; a leading "+" reads "plus"). Pure,
// thread-safe.

#include "textnorm/tn/announced_number.h"
#include "textnorm/tn/tn_class.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::de::telephone {

// The German digit word of every ASCII digit of the text, in order; entries
// refer to static words.
std::vector<std::string_view> digit_words(std::string_view text);

std::optional<std::string> parse(std::string_view span);

// The words that announce a telephone number ("Telefon", "Handy") and those that may
// stand between it and the number ("ist", "unter").
extern const tn::AnnouncingWords PHONE_WORDS;

// Such a word, up to three linking words, then the number in its groups, also
// where spaces or full stops group it as thousands would; the words stay as
// written.
std::optional<std::string> parse_after_word(std::string_view span);
std::size_t after_word_reach(const SpanTokens& tokens, std::size_t start, std::size_t last);

}  // namespace textnorm::tn::de::telephone
