#pragma once
// Small text helpers shared by the Spanish converters. Pure, thread-safe.

#include "textnorm/itn/es/cardinal.h"

#include "textnorm/int128.h"
#include "textnorm/span_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace textnorm::itn::es::detail {

// Full Unicode lower-casing, then Unicode white space trimmed at both ends.
std::string lower_trim(std::string_view text);

// The same of a span, from the lower case it shares with the rest of its
// sentence (no second lower-casing).
std::string lowered(const SpanText& span);

// Words between runs of Unicode white space.
std::vector<std::string_view> words(std::string_view text);

// words[from, to) joined with single spaces.
std::string join(const std::vector<std::string_view>& words, std::size_t from, std::size_t to);

// The shared decimal writer of the number readers.
using textnorm::to_decimal;

// At least two digits, zero-padded ("{:02}").
std::string two_digits(cardinal::Int128 value);

// The text before the leftmost occurrence of `needle`, and the text after it.
struct Split {
    std::string_view before;
    std::string_view after;
};
std::optional<Split> split_first(std::string_view text, std::string_view needle);
std::optional<Split> split_last(std::string_view text, std::string_view needle);

// The text before `suffix` when the text ends with it.
std::optional<std::string_view> strip_suffix(std::string_view text, std::string_view suffix);

// Whether a lower-cased token is built only from words the number-reading
// converters read (number words, currencies, units, months, fraction,
// ordinal and clock words and the words that join them). A span holding any
// other token is one none of them reads, so the token bounds their reach.
bool number_phrase_token(std::string_view token_lower);

// The furthest end of a span from `start` whose tokens all pass
// number_phrase_token and one of which passes `any` (null: no such need).
std::size_t number_phrase_reach(const SentenceText& sentence, std::size_t start, std::size_t limit,
                                TokenTest any);

}  // namespace textnorm::itn::es::detail
