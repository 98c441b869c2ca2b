#pragma once
// Small text helpers shared by the German converters.

#include "textnorm/itn/de/cardinal.h"

#include "textnorm/int128.h"
#include "textnorm/span_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace textnorm::itn::de::detail {

// The span trimmed of Unicode white space and lower-cased (full mapping).
std::string lower_trim(std::string_view text);

// The same of a span, from the lower case it shares with the rest of its
// sentence (no second lower-casing).
std::string lowered(const SpanText& span);

std::string_view trim(std::string_view text);

// Words between runs of Unicode white space.
std::vector<std::string_view> words(std::string_view text);

// words[from, to) joined by single spaces.
std::string join(const std::vector<std::string_view>& words, std::size_t from, std::size_t to);

// The shared decimal writer of the number readers.
using textnorm::to_decimal;

// At least two digits, zero-padded on the left ("{:02}").
std::string pad2(Int128 value);

// The text before `suffix`, trimmed; the caller checked that text ends with it.
std::string_view before_suffix(std::string_view text, std::string_view suffix);

// Whether a lower-cased token is built only from words the number-reading
// converters read (number words and their parts, ordinal endings, articles,
// months, currencies, units, fraction and clock words) or is a single letter
// (a spelled time zone). A span holding any other token is one none of them
// reads, so the token bounds their reach.
bool number_phrase_token(std::string_view token_lower);

// The furthest end of a span from `start` whose tokens all pass
// number_phrase_token and one of which passes `any` (null: no such need).
std::size_t number_phrase_reach(const SentenceText& sentence, std::size_t start, std::size_t limit,
                                TokenTest any);

}  // namespace textnorm::itn::de::detail
