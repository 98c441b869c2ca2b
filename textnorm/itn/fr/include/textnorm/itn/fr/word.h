#pragma once
// Spelled French letter names written as capitals ("a bé cé" -> "ABC").
// Pure, any thread.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::fr::word {

// Two or more letter names and nothing else; a single letter stays a word.
std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::itn::fr::word
