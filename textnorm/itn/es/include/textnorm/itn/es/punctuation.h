#pragma once
// Spoken Spanish punctuation names to their marks ("punto y coma" -> ";").
// Pure and thread-safe.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace textnorm::itn::es::punctuation {

// (spoken, mark) in lookup order.
const std::vector<std::pair<std::string_view, std::string_view>>& PUNCTUATION();

// The mark of a span that is exactly a punctuation name; nothing otherwise.
std::optional<std::string> parse(const SpanText& span);

}  // namespace textnorm::itn::es::punctuation
