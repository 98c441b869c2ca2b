#pragma once
// English fractions: "three quarters" -> "3/4", "two and three quarters" -> "2 3/4".
// Pure and thread-safe.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::fraction {

std::optional<std::string> parse(const SpanText& span);

}  // namespace textnorm::itn::en::fraction
