#pragma once
// A ratio or score written with a colon and one digit on the right ("3:1",
// "12:0"): no clock's minutes have one digit, so every language reads it as
// two numbers with its own word between them. Pure, thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn {

using RatioNumberWords = std::string (*)(std::int64_t n);

// The left side is one or two digits (no leading zero before a second one),
// the right side one digit, nothing around them but white space; `between`
// goes between the two numbers' words ("three to one").
std::optional<std::string> read_ratio(std::string_view span, RatioNumberWords words, std::string_view between);

}  // namespace textnorm::tn
