#pragma once
// French ordinals with superscript endings ("premier" -> "1ᵉʳ",
// "vingt et unième" -> "21ᵉ") and centuries in Roman numerals
// ("dix-neuvième siècle" -> "XIXᵉ siècle"). Pure, any thread.

#include "textnorm/span_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::fr::ordinal {

// The ordinal converter; nothing when the span is no ordinal.
std::optional<std::string> parse(const SpanText& span);

// The stem of an "-ième" ordinal as cardinal words joined by single spaces
// ("dix-neuv" -> "dix neuf"); nothing only for an empty stem.
std::optional<std::string> stem_to_cardinal(std::string_view stem);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::fr::ordinal
