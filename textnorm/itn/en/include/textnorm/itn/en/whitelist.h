#pragma once
// English whitelist: a few fixed phrases in their usual written form
// ("doctor" -> "dr.", "s and p five hundred" -> "S&P 500").
// Pure and thread-safe; the table is built once on first use.

#include "textnorm/span_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::itn::en::whitelist {

enum class Match {
    whole_text,   // the trimmed text is the spoken form
    inside_text,  // the spoken form appears as whole words anywhere in the text
};

struct Replacement {
    std::string_view spoken;
    std::string_view written;
    Match match;
};

// The 12 rows, tried in this order.
const std::vector<Replacement>& REPLACEMENTS();

// The text with its whitelist phrases written, or nothing when none occurs.
std::optional<std::string> parse(const SpanText& span);

// As parse, for a span of a sentence: the span must be one whole phrase of
// the table ("misses" with the one name after it), so a span never carries
// other words, and the numbers among them, into its rewrite; the sentence
// loop offers each phrase on its own.
std::optional<std::string> parse_in_sentence(const SpanText& span);

// Bit i set when row i of the inside-text rows may occur in the text: its
// spoken form is found in the text lower-cased code point by code point,
// word boundaries aside. Any part of the text finds a subset.
std::uint64_t rows_in(std::string_view text);

// The furthest end worth trying for spans of the sentence from `start`: the
// converter declines every span [start, e) with e past it.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::en::whitelist
