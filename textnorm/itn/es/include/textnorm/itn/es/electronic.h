#pragma once
// Spanish spoken e-mail addresses, host names and paths as one string
// ("ana punto pérez arroba correo" -> "ana.pérez@correo"). Pure and thread-safe.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::es::electronic {

// The converter; nothing without "arroba" or two separator words, or when
// nothing would change. Sentence words before and after the address (articles,
// prepositions, pronouns, "escribe", ...) are returned as spoken.
std::optional<std::string> parse(const SpanText& span);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::es::electronic
