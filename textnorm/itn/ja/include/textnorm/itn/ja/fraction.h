#pragma once
// Japanese fractions, said denominator first: "三分の一" becomes "1/3", a
// whole number joined by "と" (or "荷") gives "2 1/3", and "マイナス" in
// front gives a leading "-". Pure function, thread-safe.

#include <string>
#include <string_view>

namespace textnorm::itn::ja::fraction {

// The text with every fraction whose two numbers parse rewritten; the rest
// unchanged. A whole number is taken only when its separator stands directly
// before the denominator, so no word between them is ever dropped.
std::string process(std::string_view text);

}  // namespace textnorm::itn::ja::fraction
