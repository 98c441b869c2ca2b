#pragma once
// Spanish telephone class: a number of at least seven digits with separators,
// said group by group, digit by digit ("+34 91 123 45 67" is "mas tres
// cuatro, nueve uno, ..."). Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::es::telephone {

// The Spanish digit word of every ASCII digit of the text, in order; entries
// refer to static words.
std::vector<std::string_view> digit_words(std::string_view text);

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::es::telephone
