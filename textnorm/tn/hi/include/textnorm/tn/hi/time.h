#pragma once
// Hindi time class: "5:30" and "5 baj kar 30 minat" as "paanch baj kar tees
// minat", "5 baje" as "paanch baje". A span is converted only when every part
// of it is said: a minute of 60 or more, or words after the hour that are no
// minute, leave it unconverted. Pure, thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::hi::time {

std::optional<std::string> parse(std::string_view span);

// "<hour> baje" for minute 0, otherwise "<hour> baj kar <minute> minat".
std::string hour_minute_words(std::uint32_t hour, std::uint32_t minute);

}  // namespace textnorm::tn::hi::time
