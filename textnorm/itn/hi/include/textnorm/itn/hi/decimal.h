#pragma once
// Hindi decimal rewriter: number words, "दशमलव" and digit words become a
// decimal in Devanagari digits with a full stop. Pure function, thread-safe.

#include <string>
#include <string_view>

namespace textnorm::itn::hi::decimal {

// Whole text in, rewritten text out; white space collapsed to single spaces.
std::string process(std::string_view text);

}  // namespace textnorm::itn::hi::decimal
