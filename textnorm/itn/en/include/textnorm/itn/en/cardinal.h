#pragma once
// English cardinal numbers: the number readers every English converter reads
// numbers through, and the cardinal converters of the span chain.
// All functions are pure and thread-safe; the tables are built once on first use.

#include "textnorm/int128.h"
#include "textnorm/span_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace textnorm::itn::en::cardinal {

// Number words to a value, or nothing.
using Reader = std::optional<Int128> (*)(std::string_view);

// Exact lower-case words: "zero".."nineteen", "twenty".."ninety", and the
// scale words "hundred".."sextillion", "lakh", "crore".
const std::unordered_map<std::string_view, std::int64_t>& ONES();
const std::unordered_map<std::string_view, std::int64_t>& TENS();
const std::unordered_map<std::string_view, Int128>& SCALES();

// "o", "oh", "zero" -> '0', "one".."nine" -> '1'..'9'; nothing else (exact case).
std::optional<char> digit_of(std::string_view word);

// Appends the digit of each word; every word must be a digit word.
void collect_digits(const std::vector<std::string_view>& words, std::string& target);
void collect_digits_aviation(const std::vector<std::string_view>& words, std::string& target);

// Additive reading of lower-case words (no "a"/"and" left among them).
std::optional<Int128> accumulate_words(const std::vector<std::string_view>& words);

// Standard reader: any case, hyphens read as spaces, untrimmed text allowed.
std::optional<Int128> words_to_number(std::string_view text);

// Aviation reader: runs of small numbers as digit groups ("seven forty seven"
// 747), else the standard reading.
std::optional<Int128> words_to_number_aviation(std::string_view text);

// Converter body: sign words, the words kept as written, plain decimal output.
std::optional<std::string> parse_with(std::string_view text, Reader reader);

// Standard cardinal converter ("minus forty" -> "-40").
std::optional<std::string> parse(const SpanText& span);

// Aviation cardinal converter.
std::optional<std::string> parse_aviation(const SpanText& span);

// The furthest end worth trying for spans of the sentence from `start`: the
// converter declines every span [start, e) with e past it.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);
// A word either reader may read: the table words, "o", "oh", "a", "and",
// and the sign words "minus" and "negative". Exact lower case.
bool is_number_word(std::string_view word);

// Whether each piece of a lower-cased token between hyphens is empty or
// passes `word_ok`. The readers read hyphens as spaces, so a span holding a
// token that fails this for is_number_word reads as no number.
bool pieces_pass(std::string_view token, bool (*word_ok)(std::string_view));

}  // namespace textnorm::itn::en::cardinal
