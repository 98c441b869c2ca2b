#pragma once
// French dates around a month name: "quatorze juillet mille sept cent
// quatre-vingt-neuf" -> "14 juillet 1789", "premier mai" -> "1ᵉʳ mai".
// Pure, any thread.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::fr::date {

// The date converter; nothing when the span is no date.
std::optional<std::string> parse(const SpanText& span);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::fr::date
