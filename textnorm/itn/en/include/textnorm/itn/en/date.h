#pragma once
// English spoken dates, years and periods: "the twenty first of march twenty
// twenty" -> 21 march 2020, "march third" -> march 3, "nineteen eighties" ->
// 1980s, "first quarter of twenty twenty" -> Q1 2020, "five hundred b c" ->
// 500BC. Months keep the letter case in which they were spoken.
// Pure functions; safe on any thread.

#include "textnorm/span_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::date {

// The written date of one span in any case, or nothing.
std::optional<std::string> parse(const SpanText& span);

// The furthest end worth trying for spans of the sentence from `start`: the
// converter declines every span [start, e) with e past it.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);
// A lower-case spoken year ("nineteen oh five" 1905, "two thousand and five"
// 2005), or nothing.
std::optional<std::int64_t> parse_year(std::string_view text);

// "january".."december" (lower case).
bool month_name(std::string_view word);

}  // namespace textnorm::itn::en::date
