#pragma once
// German ordinal class: digits followed by a full stop ("1." is "erste",
// "20." is "zwanzigste"). Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::de::ordinal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::de::ordinal
