#pragma once
// German ordinals of ten and more as digits with a point ("der 20.").
// Pure and thread-safe.

#include "textnorm/span_text.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::de::ordinal {

// Ordinals 0 to 9 with the endings -e, -er, -em, -es: kept as words.
inline constexpr std::array<std::string_view, 40> SMALL_ORDINALS = {
    "nullte",   "nullter",   "nulltem",   "nulltes",   "erste",   "erster",   "erstem",
    "erstes",   "zweite",    "zweiter",   "zweitem",   "zweites", "dritte",   "dritter",
    "drittem",  "drittes",   "vierte",    "vierter",   "viertem", "viertes",  "fünfte",
    "fünfter",  "fünftem",   "fünftes",   "sechste",   "sechster", "sechstem", "sechstes",
    "siebte",   "siebter",   "siebtem",   "siebtes",   "achte",   "achter",   "achtem",
    "achtes",   "neunte",    "neunter",   "neuntem",   "neuntes"};

// The written ordinal, a small ordinal word itself, or nothing.
std::optional<std::string> parse(const SpanText& span);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::de::ordinal
