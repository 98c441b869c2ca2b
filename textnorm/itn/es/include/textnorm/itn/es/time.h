#pragma once
// Spanish spoken clock times ("las cinco y media" -> "las 5:30",
// "cuarto para las cinco" -> "las 4:45", "las tres de la tarde" ->
// "las 3:00 p.m."). Pure and thread-safe.

#include "textnorm/span_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::es::time {

// The converter; nothing when the span is no clock time.
std::optional<std::string> parse(const SpanText& span);

// "un"/"una"/"uno" 1, "cero" 0, else number words.
std::optional<std::uint64_t> parse_hour(std::string_view text);

// "media" 30, "cuarto"/"un cuarto" 15, else number words.
std::optional<std::uint64_t> parse_minutes(std::string_view text);

// "{article} {hour}:{minutes:02}" (or "{article} {hour}" for a whole hour
// without a period), then " {period}" and " {zone}" when given.
std::string format_time(std::string_view article, std::int64_t hour, std::int64_t minutes,
                        std::optional<std::string_view> period, std::optional<std::string> zone);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::es::time
