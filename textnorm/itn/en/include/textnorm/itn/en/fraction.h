#pragma once
// English fractions: "three quarters" -> "3/4", "two and three quarters" -> "2 3/4".
// Pure and thread-safe.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::fraction {

std::optional<std::string> parse(const SpanText& span);

// The furthest end worth trying for spans of the sentence from `start`: the
// converter declines every span [start, e) with e past it.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);
}  // namespace textnorm::itn::en::fraction
