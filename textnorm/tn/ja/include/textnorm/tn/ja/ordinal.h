#pragma once
// Japanese ordinal class: "第3" or "3rd" (any of "st", "nd", "rd", "th", lower
// case, not matched to the number) is "dai san". Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::ja::ordinal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::ja::ordinal
