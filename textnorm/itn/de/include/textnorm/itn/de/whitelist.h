#pragma once
// Fixed German phrases replaced by their abbreviations ("zum beispiel" ->
// "z.B."), also inside a longer span. Thread-safe; the table is built once.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace textnorm::itn::de::whitelist {

using Pairs = std::vector<std::pair<std::string_view, std::string_view>>;

// (spoken lower-case phrase, written form), searched in order.
const Pairs& WHITELIST();

// One replacement, the first entry that applies; nothing when none does.
std::optional<std::string> parse(std::string_view span);

// The same for a span of a sentence: spans without a token holding the last
// word of some phrase are refused without lower-casing them again.
std::optional<std::string> parse_span(const SpanText& span);

}  // namespace textnorm::itn::de::whitelist
