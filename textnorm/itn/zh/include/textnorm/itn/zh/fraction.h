#pragma once
// Chinese fractions: denominator "分之" numerator becomes numerator/denominator
// ("三分之二" -> "2/3", "一又三分之二" -> "1又2/3"). Pure function; safe on any
// number of threads.

#include <string>
#include <string_view>

namespace textnorm::itn::zh::fraction {

// The whole text with every fraction rewritten.
std::string process(std::string_view text);

}  // namespace textnorm::itn::zh::fraction
