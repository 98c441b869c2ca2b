#pragma once
// English cardinal class of the rule-based normalizer: a written whole number
// ("1,234", "-7", "0123") as words. Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::cardinal {

// The words of the trimmed span, or nothing when it is no plain, comma-grouped
// or space-grouped ("1 234 567") integer that fits in 128 unsigned bits.
std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::en::cardinal
