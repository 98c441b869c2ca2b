#pragma once
// French time class: "14h30", "14H", "08:05" as "quatorze heures trente";
// noon and midnight are "midi" and "minuit". Pure, thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::fr::time {

std::optional<std::string> parse(std::string_view span);

// Hour 0 to 23 and minute 0 to 59 in words.
std::string hour_minute_words(std::uint32_t hour, std::uint32_t minute);

}  // namespace textnorm::tn::fr::time
