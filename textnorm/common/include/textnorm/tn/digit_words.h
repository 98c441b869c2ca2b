#pragma once
// Digits said one by one: the collector and joiner behind every language's
// digit_words and spell_digits. Pure, thread-safe.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn {

// The word of every ASCII digit of the text, in order, taken from `words`
// (which starts with the words of 0 to 9; entries refer to them); every
// other character, and a digit the table has no word for, is skipped.
std::vector<std::string_view> collect_digit_words(std::string_view text, std::span<const std::string_view> words);

// The words joined by single spaces; no words give "".
std::string join_words(std::span<const std::string_view> words);

}  // namespace textnorm::tn
