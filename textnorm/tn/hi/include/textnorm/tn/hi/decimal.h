#pragma once
// Hindi decimal class: "3.14", optionally followed by "crore", "lakh" or
// "hazaar", as "<integer> dashmlav <digits>". Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::hi::decimal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::hi::decimal
