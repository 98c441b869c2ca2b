#pragma once
// Japanese times: numerals directly before "時" (hour) and "分" (minute)
// become plain digits; "分の" (the fraction marker) is not a minute.
// Pure function, thread-safe.

#include <string>
#include <string_view>

namespace textnorm::itn::ja::time {

// The text with hour and minute numerals in plain digits; never fails.
std::string process(std::string_view text);

}  // namespace textnorm::itn::ja::time
