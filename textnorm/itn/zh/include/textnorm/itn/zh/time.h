#pragma once
// Chinese clock times and durations: "三点十五分" -> "03:15", "三点半" ->
// "3点半", "五分钟" -> "5分钟". A point followed by a digit is left for the
// decimal rewriter. Pure function; safe on any number of threads.

#include <string>
#include <string_view>

namespace textnorm::itn::zh::time {

// The whole text with every clock time and duration rewritten.
std::string process(std::string_view text);

}  // namespace textnorm::itn::zh::time
