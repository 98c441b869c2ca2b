#pragma once
// Spoken French punctuation names written as their signs
// ("point d'interrogation" -> "?"). Pure, any thread; the list is built once.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace textnorm::itn::fr::punctuation {

// (spoken name, sign) pairs, searched in order.
const std::vector<std::pair<std::string_view, std::string_view>>& PUNCTUATION();

// Only a span that is exactly a punctuation name is converted.
std::optional<std::string> parse(const SpanText& span);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::fr::punctuation
