#pragma once
// Spelled French letter names written as capitals ("a bé cé" -> "ABC").
// Pure, any thread.

#include "textnorm/span_text.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::fr::word {

// Two or more letter names and nothing else; a single letter stays a word.
std::optional<std::string> parse(std::string_view span);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::fr::word
