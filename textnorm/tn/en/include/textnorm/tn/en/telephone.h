#pragma once
// English telephone class of the rule-based normalizer: letter-word numbers
// ("1-800-FLOWERS") and digit groups said digit by digit. Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::en::telephone {

std::optional<std::string> parse(std::string_view span);

// "zero" to "nine" for each ASCII digit, other characters skipped.
std::vector<std::string_view> digit_words(std::string_view text);

}  // namespace textnorm::tn::en::telephone
