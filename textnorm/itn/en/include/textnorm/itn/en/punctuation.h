#pragma once
// English spoken punctuation: "question mark" -> "?". Whole text only.
// Pure and thread-safe; the table is built once on first use.

#include "textnorm/itn/en/word_pair.h"

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::itn::en::punctuation {

// The 38 spoken marks, searched in this order.
const std::vector<WordPair>& PUNCTUATION();

// The written mark of a text that is exactly one spoken mark (any case, trimmed), or nothing.
std::optional<std::string> parse(const SpanText& span);

// The furthest end worth trying for spans of the sentence from `start`: the
// converter declines every span [start, e) with e past it.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::en::punctuation
