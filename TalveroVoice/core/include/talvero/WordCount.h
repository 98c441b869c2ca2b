#pragma once
// The word count the pages show and the store keeps with each transcript.
// Pure and thread-safe.

#include <cstdint>
#include <string_view>

namespace talvero {

// Pieces of UTF-8 `text` between characters (grapheme clusters) whose first
// scalar has the Unicode White_Space property; empty pieces are dropped, so a
// run of separators is one gap and punctuation belongs to its word. Invalid
// UTF-8 counts as non-space.
std::int64_t countWords(std::string_view text);

}  // namespace talvero
