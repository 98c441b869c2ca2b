#pragma once
// German decimal class: a decimal comma, optionally followed by a scale word
// ("3,14", "-0,5", "1,5 millionen"); the fraction is said digit by digit.
// Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::de::decimal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::de::decimal
