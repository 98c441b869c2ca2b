#pragma once
// Spanish cardinal class: a whole number, optionally negative, its digits
// grouped by spaces, no-break spaces, "," or "." (all ignored). Pure,
// thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::es::cardinal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::es::cardinal
