#pragma once
// Spanish decimal class: a decimal comma or point, optionally followed by a
// scale word ("3,14", "-0.5", "2,5 millones"); the fraction is said digit by
// digit. Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::es::decimal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::es::decimal
