#pragma once
// Japanese dates: numerals before the date units ("世紀", "年代", "年", "月",
// "日") become plain digits, "から" ranges of days, months and decades become
// "A〜B", and weekday names become "(月)" ... "(日)".
// Pure functions, thread-safe.

#include <string>
#include <string_view>

namespace textnorm::itn::ja::date {

// The text with its date numerals in plain digits; text without them comes back unchanged.
std::string process(std::string_view text);

// The text with the numeral run directly before each non-overlapping `suffix`
// in plain digits; runs that do not parse stay as written.
std::string convert_before_suffix(std::string_view text, std::string_view suffix);

}  // namespace textnorm::itn::ja::date
