#pragma once
// Hindi telephone class: a number of at least seven digits with separators,
// said group by group, digit by digit in romanized Hindi ("+91 98765 43210"
// is "plus nau ek, nau aath saat chhah paanch, chaar teen do ek shunya").
// Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::hi::telephone {

// The romanized Hindi digit word of every ASCII digit of the text, in order
// ("shunya" to "nau"); entries refer to static words.
std::vector<std::string_view> digit_words(std::string_view text);

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::hi::telephone
