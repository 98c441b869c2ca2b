#pragma once
// English clock times and durations of the rule-based normalizer: "10:30",
// "7pm", "7.30 p.m. EST", "1:02:03". Pure, thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::time {

// The span trimmed and spoken as a time, or nothing.
std::optional<std::string> parse(std::string_view span);

// "ten thirty", "ten oh five"; a zero minute says "o'clock" only when asked.
std::string hour_minute_words(std::uint32_t hour, std::uint32_t minute, bool oclock);

// Trimmed ASCII digits that fit in 32 bits unsigned, or nothing.
std::optional<std::uint32_t> parse_component(std::string_view text);

}  // namespace textnorm::tn::en::time
