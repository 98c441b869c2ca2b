#pragma once
// A span that is exactly the German name of a punctuation mark becomes the
// mark ("fragezeichen" -> "?"). Thread-safe; the table is built once.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace textnorm::itn::de::punctuation {

using Pairs = std::vector<std::pair<std::string_view, std::string_view>>;

// (spoken name, mark), searched in order.
const Pairs& PUNCTUATION();

std::optional<std::string> parse(const SpanText& span);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::de::punctuation
