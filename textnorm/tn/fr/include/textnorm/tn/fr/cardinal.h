#pragma once
// French cardinal class: a written integer ("1 234", "-7", "1.234") in French
// words; negative numbers start with "moins". Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::fr::cardinal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::fr::cardinal
