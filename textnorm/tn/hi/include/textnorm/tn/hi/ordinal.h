#pragma once
// Hindi ordinal class: "1st", "21th", "5vaan", "3veen" as ordinal words
// ("pehla", "ikkeesvaan"). Pure, thread-safe.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::hi::ordinal {

std::optional<std::string> parse(std::string_view span);

// The ordinal words of 1 to 10, index = value - 1.
extern const std::array<std::string_view, 10> ORDINALS;

}  // namespace textnorm::tn::hi::ordinal
