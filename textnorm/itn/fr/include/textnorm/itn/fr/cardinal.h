#pragma once
// French cardinal numbers: the number reader every French converter uses and
// the cardinal class converter. Pure functions, callable from any thread; the
// word tables are built once on first use and read-only afterwards.

#include "textnorm/span_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace textnorm::itn::fr {

// Signed 128-bit integer of the number reader.
__extension__ typedef __int128 Int128;

namespace cardinal {

// Exact lower-case word to its value.
using WordTable = std::unordered_map<std::string_view, Int128>;

// "zero" .. "seize" (18 words).
const WordTable& ONES();
// "trente" .. "nonante"; "vingt" has a rule of its own.
const WordTable& TENS();
// "cent" .. "trillions", long scale.
const WordTable& SCALES();

// Lower-case number words to their value. "-" and " et " count as spaces.
// Nothing for an empty text, an unknown word, a total of 0, or a value that
// does not fit in 128 bits.
std::optional<Int128> words_to_number(std::string_view text);

// The cardinal converter: a number phrase in plain digits ("-" for "moins"),
// "zero" kept as a word, single digits declined.
std::optional<std::string> parse(const SpanText& span);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace cardinal
}  // namespace textnorm::itn::fr
