#pragma once
// German time class: clock times "9:30", "9:30 Uhr", "9 Uhr", "9 Uhr 30",
// spoken "neun Uhr dreißig"; midnight and noon have their own words.
// Pure, thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::de::time {

// Hour 0 to 23, minute 0 to 59: "Mitternacht", "Mittag", "{} Uhr" or
// "{} Uhr {}".
std::string verbalize(std::uint32_t hour, std::uint32_t minute);

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::de::time
