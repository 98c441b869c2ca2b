#pragma once
// Chinese time class: "14:30", "3点15分", "10时5分" in toneless pinyin. Pure,
// thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::zh::time {

std::optional<std::string> parse(std::string_view span);

// "{} dian zheng", "{} dian ling {} fen" or "{} dian {} fen".
std::string hour_minute_words(std::uint32_t hour, std::uint32_t minute);

}  // namespace textnorm::tn::zh::time
