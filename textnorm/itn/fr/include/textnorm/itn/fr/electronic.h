#pragma once
// Spoken French e-mail addresses ("service point client arobase exemple" ->
// "service.client@exemple"). Pure, any thread.

#include "textnorm/span_text.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::fr::electronic {

// Split at the first " arobase " (else " at "); both sides must be non-empty.
// In a sentence the name starts after the last stop word and the host ends at
// the first one; the words around stay as spoken and the host needs a "point".
std::optional<std::string> parse(std::string_view span);

// One side of an address: digit words, "point", "tiret" and the underscore
// words written out, other words copied; joined with nothing between.
std::string spoken_to_address(std::string_view text);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::fr::electronic
