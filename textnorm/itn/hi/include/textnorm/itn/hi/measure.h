#pragma once
// Hindi measure rewriter: quantities with a unit become Devanagari digits and
// a unit symbol ("पाँच किलोमीटर" -> "५ km"), dimensions with "बाई" become
// "२x३ m", and fraction words before a unit become halves and quarters.
// Pure function, thread-safe.

#include <string>
#include <string_view>

namespace textnorm::itn::hi::measure {

// Whole text in, rewritten text out; white space collapsed to single spaces.
std::string process(std::string_view text);

}  // namespace textnorm::itn::hi::measure
