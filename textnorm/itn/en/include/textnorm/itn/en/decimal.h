#pragma once
// English decimals: "three point one four" -> "3.14", "point five" -> ".5",
// "one point five million" -> "1.5 million", "five million" -> "5 million".
// Pure and thread-safe.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::decimal {

// Any case, untrimmed span; nothing when it is no decimal.
std::optional<std::string> parse(const SpanText& span);

// The furthest end worth trying for spans of the sentence from `start`: the
// converter declines every span [start, e) with e past it.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);
// A word a decimal may hold: a number word, "point", or a scale word glued
// to one ("fivemillion"). Exact lower case.
bool is_number_word(std::string_view word);

// A lower-case "point" expression: sign, whole part, ".", fraction digits.
std::optional<std::string> parse_point_number(std::string_view text);

}  // namespace textnorm::itn::en::decimal
