#pragma once
// German cardinal class: a whole number, optionally negative, its digits
// grouped by spaces, no-break spaces or full stops ("1.000", "1 000").
// Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::de::cardinal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::de::cardinal
