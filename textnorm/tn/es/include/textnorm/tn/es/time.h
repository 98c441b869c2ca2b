#pragma once
// Spanish time class: "h:mm" clock times ("14:05" is "catorce cinco");
// midnight and noon have their own words. Pure, thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::es::time {

// Hour and minute as words: "medianoche", "mediodía", "{} en punto" or
// "{} {}".
std::string hour_minute_words(std::uint32_t hour, std::uint32_t minute);

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::es::time
