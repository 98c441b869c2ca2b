#pragma once
// Japanese cardinal class: a written integer ("1,234", "-7", "12 345") in
// romaji number words; negative numbers start with "mainasu". Pure,
// thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::ja::cardinal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::ja::cardinal
