#pragma once
// English equations of the rule-based normalizer: "2+2=4", "x = y". Pure,
// thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::math {

// The span trimmed and spoken token by token; nothing without "=" or with a
// token that is neither an operator, a whole number nor a letter word.
std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::en::math
