#pragma once
// German telephone class: a number of at least seven digits with separators,
// said group by group, digit by digit ("030 1234567" is "null drei null, eins
// zwei drei vier fünf sechs sieben"; a leading "+" reads "plus"). Pure,
// thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::de::telephone {

// The German digit word of every ASCII digit of the text, in order; entries
// refer to static words.
std::vector<std::string_view> digit_words(std::string_view text);

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::de::telephone
