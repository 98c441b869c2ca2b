#pragma once
// French titles written as abbreviations ("madame" -> "Mᵐᵉ"). Pure, any thread;
// the table is built once on first use.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace textnorm::itn::fr::whitelist {

// Exact lower-case phrase to its written form.
const std::unordered_map<std::string_view, std::string_view>& WHITELIST();

// The whole span looked up; nothing on a miss.
std::optional<std::string> parse(const SpanText& span);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::fr::whitelist
