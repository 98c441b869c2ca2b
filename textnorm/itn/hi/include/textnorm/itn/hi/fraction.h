#pragma once
// Hindi fraction rewriter: "तीन बटा चार" -> "३/४", "दो सही तीन बटा चार" ->
// "२ ३/४", "तीन चौथाई" -> "३/४", and fraction words as mixed numbers
// ("साढ़े तीन" -> "३ १/२"). Pure functions, thread-safe.

#include "textnorm/itn/hi/cardinal.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace textnorm::itn::hi::fraction {

// "{}/{}" read from number words, "बटा" and number words at `start`, with
// the number of words used; nothing when there is no such fraction.
std::optional<std::pair<std::string, std::size_t>> parse_bata_fraction(cardinal::Words words,
                                                                       std::size_t start);

// A scale word comes, over number words from `start`, before any other word.
bool has_scale_ahead(cardinal::Words words, std::size_t start);

// "बजकर", "बजके", "बजे", "घंटा", "घंटे".
bool is_time_word(std::string_view word);

// Whole text in, rewritten text out; white space collapsed to single spaces.
std::string process(std::string_view text);

}  // namespace textnorm::itn::hi::fraction
