#pragma once
// Hindi whitelist rewriter: a few fixed words become their written
// abbreviations or fraction signs. Pure function, thread-safe.

#include <string>
#include <string_view>

namespace textnorm::itn::hi::whitelist {

// Whole text in, rewritten text out; white space collapsed to single spaces.
std::string process(std::string_view text);

}  // namespace textnorm::itn::hi::whitelist
