#pragma once
// Spoken German clock times written with "Uhr" ("drei uhr zehn" ->
// "03:10 Uhr", "halb drei" -> "02:30 Uhr"). Pure and thread-safe.

#include "textnorm/itn/de/cardinal.h"

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::de::time {

// The converter: lower-cases and trims the span itself.
std::optional<std::string> parse(const SpanText& span);

// "ein", "eine", "einer", "eins" 1, "null" 0, otherwise the number reader.
// Values past 64 bits are not clock numbers.
std::optional<Int128> parse_clock_number(std::string_view text);

struct Split {
    std::string_view text;
    std::optional<std::string> suffix;
};

// A trailing "nachts", "mittags", "morgens" or "abends" and the text before it.
Split split_day_period(std::string_view text);

// Trailing single-letter words after at least one other word ("m e z" ->
// "mez") and the text before them.
Split split_zone_letters(std::string_view text);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::de::time
