#pragma once
// Spelled-out e-mail and web addresses ("name at host punkt de" ->
// "name@host.de"). Pure and thread-safe.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::de::electronic {

std::optional<std::string> parse(const SpanText& span);

}  // namespace textnorm::itn::de::electronic
