#pragma once
// Hindi cardinal class: a written integer ("1,00,000", "-42", "12 345") in
// romanized Hindi words; negative numbers start with "rhin". Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::hi::cardinal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::hi::cardinal
