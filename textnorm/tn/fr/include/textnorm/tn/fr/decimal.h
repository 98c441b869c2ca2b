#pragma once
// French decimal class: "3,14" or "3.14", optionally followed by a scale word
// ("2,5 milliards"), as "<integer> virgule <digits>". Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::fr::decimal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::fr::decimal
