#pragma once
// Hindi date rewriter: days, months, years with an era and ranges become
// Devanagari digits; month names stay words, era phrases become their
// abbreviations. Pure functions, thread-safe.

#include "textnorm/itn/hi/cardinal.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace textnorm::itn::hi::date {

// The run of number words from word k read as a whole: (end, value), or
// nothing when the run is empty, too long or does not read.
std::optional<std::pair<std::size_t, std::int64_t>> parse_number_at(cardinal::Words words,
                                                                     std::size_t k);

// An era phrase at word k: (position after it, abbreviation); (k, nothing)
// when there is none.
std::pair<std::size_t, std::optional<std::string_view>> parse_era(cardinal::Words words,
                                                                  std::size_t k);

// Whole text in, rewritten text out; white space collapsed to single spaces.
std::string process(std::string_view text);

}  // namespace textnorm::itn::hi::date
