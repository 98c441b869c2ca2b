#pragma once
// Spanish ordinal words to digits with the ordinal mark
// ("vigésimo primero" -> "21.º", "vigésima" -> "20.ª"). Pure and thread-safe.

#include "textnorm/span_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace textnorm::itn::es::ordinal {

// Value and gender mark: 'm' masculine, 'f' feminine, 'r' shortened masculine.
struct OrdinalWord {
    std::int64_t value;
    char mark;
};
using OrdinalMap = std::unordered_map<std::string_view, OrdinalWord>;

// Tens and other one-word ordinals ("décimo" to "centésima").
const OrdinalMap& ORDINALS();
// "primero" to "novena", and "undécimo"/"undécima".
const OrdinalMap& ORDINAL_UNITS();
// Ordinals one to nine, left spelled out.
const std::vector<std::string_view>& PASSTHROUGH();

// The converter; nothing when the span is no ordinal.
std::optional<std::string> parse(const SpanText& span);

// "{prefix} {text}", or the text alone without a prefix.
std::string with_prefix(const std::optional<std::string>& prefix, std::string_view text);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::es::ordinal
