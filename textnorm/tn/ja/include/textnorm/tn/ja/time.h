#pragma once
// Japanese time class: "9:30", "9時30分", "9時30" and "9時" in romaji with the
// sound changes of hours and minutes ("ku ji san juppun"). Pure, thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::ja::time {

std::optional<std::string> parse(std::string_view span);

// Hour 0..23 and minute 0..59; minute 0 gives the hour words alone.
std::string verbalize(std::uint32_t hour, std::uint32_t minute);

}  // namespace textnorm::tn::ja::time
