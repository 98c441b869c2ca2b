#pragma once
// Chinese decimal class: "0.25" -> "ling dian er wu", with an optional scale
// word after the number ("2.3 yi"). Only "." is a decimal point. Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::zh::decimal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::zh::decimal
