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

}  // namespace textnorm::itn::fr::date
