#pragma once
// Small string helpers shared by the French converters. Pure and thread-safe.

#include "textnorm/itn/fr/cardinal.h"

#include "textnorm/int128.h"
#include "textnorm/span_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::fr::detail {

// Trimmed of Unicode white space, then fully lower-cased.
std::string trim_lower(std::string_view s);

// The same of a span, from the lower case it shares with the rest of its
// sentence (no second lower-casing).
std::string lowered(const SpanText& span);

// Every non-overlapping occurrence of `from`, left to right, in one pass.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

// The shared decimal writer of the number readers.
using textnorm::to_decimal;

// Digits grouped by three from the right with a space once there are four or more.
std::string group_thousands(std::string_view digits);

// The value when it fits in a signed 64-bit integer.
std::optional<std::int64_t> to_int64(Int128 value);

// "5" -> "05"; longer texts unchanged.
std::string pad2(std::string_view digits);

// Whether a lower-cased token is built only from words the number-reading
// converters read (number words, ordinal stems and endings, denominators,
// months, currencies, units, clock words and the words that join them). A
// span holding any other token is one none of them reads, so the token
// bounds their reach.
bool number_phrase_token(std::string_view token_lower);

// The furthest end of a span from `start` whose tokens all pass
// number_phrase_token and one of which passes `any` (null: no such need).
std::size_t number_phrase_reach(const SentenceText& sentence, std::size_t start, std::size_t limit,
                                TokenTest any);

}  // namespace textnorm::itn::fr::detail
