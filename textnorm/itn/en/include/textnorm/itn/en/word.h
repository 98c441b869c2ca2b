#pragma once
// English letter-number words: spelled letters before a number word as one
// token ("b two" -> "b2"), or a cardinal with a trailing mark ("twenty three." -> "23 .").
// Pure and thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::word {

std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::itn::en::word
