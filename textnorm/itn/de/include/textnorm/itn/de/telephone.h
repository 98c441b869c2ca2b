#pragma once
// German telephone numbers spoken digit by digit, written in groups
// ("030-1234", "(0301) 234-567"). Pure and thread-safe.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::de::telephone {

// Seven or more digit words; nothing otherwise.
std::optional<std::string> parse(const SpanText& span);

}  // namespace textnorm::itn::de::telephone
