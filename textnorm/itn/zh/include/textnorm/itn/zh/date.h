#pragma once
// Chinese dates: numbers before "年", "月" and "日" in digits, and the era word
// unified ("二〇二四年三月十五日" -> "2024年3月15日", "纪元前" -> "公元前").
// Pure functions; safe on any number of threads.

#include <string>
#include <string_view>

namespace textnorm::itn::zh::date {

// The whole text with every year, month and day number rewritten.
std::string process(std::string_view text);

// The text with the numeral run directly before every `marker` ("月" or
// "日") written in plain digits when it reads as a number.
std::string convert_before_suffix(std::string_view text, std::string_view marker);

}  // namespace textnorm::itn::zh::date
