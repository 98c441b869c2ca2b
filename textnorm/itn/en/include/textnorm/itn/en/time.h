#pragma once
// English spoken clock times: "seven thirty p m" -> 07:30 p.m., "quarter past
// seven" -> 07:15, "seven o'clock e s t" -> 07:00 est. Pure functions; safe on
// any thread.

#include "textnorm/span_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::time {

// The written time of one span in any case, or nothing. With
// `small_numbers_as_words`, "ten to five" without a day part stays words.
std::optional<std::string> parse_with_options(const SpanText& span, bool small_numbers_as_words);

// parse_with_options with the flag off.
std::optional<std::string> parse(const SpanText& span);

// The furthest end worth trying for spans of the sentence from `start`: the
// converter declines every span [start, e) with e past it.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

// "HH:MM", each at least two digits, then " meridiem" and " zone" when given;
// the hour is written as given (no 12/24-hour conversion).
std::string format_time(std::int64_t hour, std::int64_t minute, std::optional<std::string_view> meridiem,
                        std::optional<std::string_view> zone);

}  // namespace textnorm::itn::en::time
