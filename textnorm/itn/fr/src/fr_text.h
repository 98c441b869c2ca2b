#pragma once
// Small string helpers shared by the French converters. Pure and thread-safe.

#include "textnorm/itn/fr/cardinal.h"

#include "textnorm/int128.h"
#include "textnorm/span_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::fr::detail {

// Trimmed of Unicode white space, then fully lower-cased.
std::string trim_lower(std::string_view s);

// The same of a span, from the lower case it shares with the rest of its
// sentence (no second lower-casing).
std::string lowered(const SpanText& span);

// Every non-overlapping occurrence of `from`, left to right, in one pass.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

// The shared decimal writer of the number readers.
using textnorm::to_decimal;

// Digits grouped by three from the right with a space once there are four or more.
std::string group_thousands(std::string_view digits);

// The value when it fits in a signed 64-bit integer.
std::optional<std::int64_t> to_int64(Int128 value);

// "5" -> "05"; longer texts unchanged.
std::string pad2(std::string_view digits);

}  // namespace textnorm::itn::fr::detail
