#pragma once
// Fixed Spanish phrases written as abbreviations ("señora" -> "Sra.").
// Pure and thread-safe.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace textnorm::itn::es::whitelist {

// (spoken, written) in lookup order.
const std::vector<std::pair<std::string_view, std::string_view>>& WHITELIST();

// The span with the first listed phrase that stands as a whole word replaced
// (the span lower-cased otherwise); nothing when no phrase occurs.
std::optional<std::string> parse(const SpanText& span);

}  // namespace textnorm::itn::es::whitelist
