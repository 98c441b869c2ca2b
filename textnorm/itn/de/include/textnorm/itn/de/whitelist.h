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

using Pairs = PhrasePairs;

// (spoken lower-case phrase, written form), searched in order.
const Pairs& WHITELIST();

// One replacement, the first entry that applies; nothing when none does.
std::optional<std::string> parse(std::string_view span);

// The same for a span of a sentence: spans without a token holding the last
// word of some phrase are refused without lower-casing them again.
std::optional<std::string> parse_span(const SpanText& span);

// As parse, for a span of a sentence: only a span that is one whole phrase is
// read, so a span never carries other words, and the numbers among them, into
// the rewrite (the sentence loop offers the phrase on its own).
std::optional<std::string> parse_in_sentence(const SpanText& span);

// The reach of parse_in_sentence: a span of tokens some phrase holds.
std::size_t reach_in_sentence(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::de::whitelist
