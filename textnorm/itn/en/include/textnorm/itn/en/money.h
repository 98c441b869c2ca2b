#pragma once
// English spoken amounts of money: "five dollars" -> $5, "one dollar and one
// cent" -> $1.01, "three point two five million dollars" -> $3.25 million,
// "five billion yen" -> ¥5 billion. Pure functions; safe on any thread.

#include "textnorm/int128.h"

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::money {

// The written amount of one span in any case, or nothing.
std::optional<std::string> parse(const SpanText& span);

// The furthest end worth trying for spans of the sentence from `start`: the
// converter declines every span [start, e) with e past it.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

// Lower-case single-digit words ("zero", "oh", "o", "one".."nine") as their
// digits in order ("oh five" -> "05"); nothing on any other word.
std::optional<std::string> spelled_digits(std::string_view words);

// Amount of a plain dollar expression, including the spoken price forms
// "twelve hundred" (1200) and "one fifty" (150); nothing when no amount.
std::optional<Int128> words_to_amount(std::string_view words);

}  // namespace textnorm::itn::en::money
