#pragma once
// English spoken electronic addresses: e-mail addresses, web addresses with a
// spoken protocol or w w w, and dotted names ("alpha dot beta" -> alpha.beta).
// Pure functions; safe on any thread.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::electronic {

// The written form of the whole text, or nothing when it holds no address.
std::optional<std::string> parse(const SpanText& span);

// The furthest end worth trying for spans of the sentence from `start`: the
// converter declines every span [start, e) with e past it.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);
// Spoken words of a host name or path as characters; the walk stops at a stop
// word or a word that is not part of an address, and the rest follows as spoken.
std::string address_body(std::string_view text);

}  // namespace textnorm::itn::en::electronic
