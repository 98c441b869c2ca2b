#pragma once
// Chinese ordinal class: "第3" or "21st" -> "di ...". Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::zh::ordinal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::zh::ordinal
