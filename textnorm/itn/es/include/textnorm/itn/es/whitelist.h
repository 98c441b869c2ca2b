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
const PhrasePairs& WHITELIST();

// The span with the first listed phrase that stands as a whole word replaced
// (the span lower-cased otherwise); nothing when no phrase occurs.
std::optional<std::string> parse(const SpanText& span);

// As parse, for a span of a sentence: only a span that is one whole phrase is
// read, so a span never carries other words, and the numbers among them, into
// the rewrite (the sentence loop offers the phrase on its own).
std::optional<std::string> parse_in_sentence(const SpanText& span);

// The reach of parse_in_sentence: a span of tokens some phrase holds.
std::size_t reach_in_sentence(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::es::whitelist
