#pragma once
// Spanish spoken dates with digits ("cinco de mayo de dos mil veinte" ->
// "5 de mayo de 2020", "siglo veintiuno" -> "siglo xxi"). Pure and thread-safe.

#include "textnorm/itn/es/cardinal.h"

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::itn::es::date {

// "enero" to "diciembre", in calendar order.
const std::vector<std::string_view>& MONTHS();

// The converter; nothing when the span is no date.
std::optional<std::string> parse(const SpanText& span);

// A day: "un", "uno", "una", "primer", "primero" are 1, else number words.
std::optional<cardinal::Int128> parse_day(std::string_view text);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::es::date
