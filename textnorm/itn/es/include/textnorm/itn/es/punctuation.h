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

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::es::punctuation
