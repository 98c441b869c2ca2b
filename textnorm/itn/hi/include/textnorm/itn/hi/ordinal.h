#pragma once
// Hindi ordinal rewriter: a number word with the suffix "वीं", "वां" or "वें"
// and the number words before it become Devanagari digits plus the suffix.
// Pure function, thread-safe.

#include <string>
#include <string_view>

namespace textnorm::itn::hi::ordinal {

// Whole text in, rewritten text out; white space collapsed to single spaces.
std::string process(std::string_view text);

}  // namespace textnorm::itn::hi::ordinal
