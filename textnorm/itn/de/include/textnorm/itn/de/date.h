#pragma once
// Spoken German dates in the abbreviated written form ("erster januar" ->
// "1. Jan.", "neunzehn achtzig" -> "1980"). Pure and thread-safe.

#include "textnorm/itn/de/cardinal.h"

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::de::date {

// The converter: lower-cases and trims the span itself.
std::optional<std::string> parse(const SpanText& span);

// An ordinal word ("erster", "zwanzigsten") as its number; lower-case,
// trimmed text.
std::optional<Int128> parse_day(std::string_view text);

// A spoken year: a number from 1000 to 9999, or two numbers read as
// hundreds and the rest ("neunzehn achtzig" -> 1980).
std::optional<Int128> parse_year(std::string_view text);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::de::date
