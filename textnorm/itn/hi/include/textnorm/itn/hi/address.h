#pragma once
// Hindi address rewriter: digit words spoken in pieces join into one token,
// with "/" or "बटा" as "/" and "-", "हाइफन" as "-" between them ("१२ / ३४"
// -> "१२/३४"). Pure function, thread-safe.

#include <string>
#include <string_view>

namespace textnorm::itn::hi::address {

// Whole text in, rewritten text out; white space collapsed to single spaces.
std::string process(std::string_view text);

}  // namespace textnorm::itn::hi::address
