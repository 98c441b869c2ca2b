#pragma once
// English ordinal converter: "twenty first" -> "21st", "one hundred twelfth" -> "112th".
// Pure and thread-safe; the tables are built once on first use.

#include "textnorm/span_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace textnorm::itn::en::ordinal {

// Exact lower-case ordinal words to their values.
const std::unordered_map<std::string_view, std::int64_t>& ORDINAL_ONES();    // "zeroth".."nineteenth"
const std::unordered_map<std::string_view, std::int64_t>& ORDINAL_TENS();    // "twentieth".."ninetieth"
const std::unordered_map<std::string_view, std::int64_t>& ORDINAL_SCALES();  // "hundredth".."billionth"

// A word an ordinal may hold: a cardinal number word or an ordinal word.
bool is_number_word(std::string_view word);

// "st", "nd", "rd" or "th" for a value (11th, 12th, 13th; 21st, 22nd, 23rd).
std::string_view suffix_of(std::int64_t n);

// Digits and suffix, or nothing. Values outside the signed 64-bit range give nothing.
std::optional<std::string> parse(const SpanText& span);

// The furthest end worth trying for spans of the sentence from `start`: the
// converter declines every span [start, e) with e past it.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);
}  // namespace textnorm::itn::en::ordinal
