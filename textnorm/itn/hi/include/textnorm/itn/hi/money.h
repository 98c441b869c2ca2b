#pragma once
// Hindi money rewriter: an amount in number words before a currency phrase
// becomes the currency symbol followed by Devanagari digits; rupees join a
// following paise phrase. Pure functions, thread-safe.

#include "textnorm/itn/hi/cardinal.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace textnorm::itn::hi::money {

// Number words from word k followed by "पैसे"/"पैसा": (paise with at least two
// Devanagari digits, position after the paise word), or nothing.
std::optional<std::pair<std::string, std::size_t>> parse_paise(cardinal::Words words,
                                                               std::size_t k);

// Whole text in, rewritten text out; white space collapsed to single spaces.
std::string process(std::string_view text);

}  // namespace textnorm::itn::hi::money
