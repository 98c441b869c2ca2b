#pragma once
// German number words: compound splitting, the number reader every German
// converter reads numbers through, and the cardinal converter.
// All functions are pure and thread-safe; tables are built once on first use.

#include "textnorm/span_text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace textnorm::itn::de {

// Signed 128-bit integer of the number readers.
__extension__ typedef __int128 Int128;

}  // namespace textnorm::itn::de

namespace textnorm::itn::de::cardinal {

using WordValues = std::unordered_map<std::string_view, std::int64_t>;
using ScaleValues = std::unordered_map<std::string_view, Int128>;

// "null" to "neunzehn", with "eins", "ein", "eine", "einer" all 1.
const WordValues& ONES();
// "zwanzig" to "neunzig", with "dreissig" beside "dreißig".
const WordValues& TENS();
// "hundert" to "trillionen" on the long scale.
const ScaleValues& SCALES();

// Single words the converter leaves spelled out.
inline constexpr std::array<std::string_view, 13> PASSTHROUGH = {
    "null", "eins", "ein", "eine", "einer", "zwei", "drei",
    "vier", "fünf", "sechs", "sieben", "acht", "neun"};

// Hyphens become spaces and compound number words are split into their
// parts ("dreihundertfünfundzwanzig" -> "drei hundert fünf und zwanzig");
// tokens that do not split fully stay as they are. Case-sensitive.
std::string decompose_compound(std::string_view text);
std::string decompose_compound_public(std::string_view text);
std::string split_compounds(std::string_view text);

// Lower-case number words to their value; nothing for anything else, for a
// sum of 0, and for values that do not fit 128 bits.
std::optional<Int128> words_to_number(std::string_view text);

// The cardinal converter: digits, or a small number word kept as it is.
std::optional<std::string> parse(const SpanText& span);

// The furthest end of a span from `start` (at most `limit`) this converter
// can read: it declines every longer one.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit);

}  // namespace textnorm::itn::de::cardinal
