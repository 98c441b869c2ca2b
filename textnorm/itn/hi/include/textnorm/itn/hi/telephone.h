#pragma once
// Hindi telephone rewriter: runs of Devanagari digit words (at least four
// digits) join into one number, a spoken plus sign sets off a two-digit
// country code, and English digit words are read too. Pure functions,
// thread-safe.

#include "textnorm/itn/hi/cardinal.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace textnorm::itn::hi::telephone {

// The Devanagari digit words from `start` joined, with the words used;
// nothing when fewer than four digits result.
std::optional<std::pair<std::string, std::size_t>> join_digit_words(cardinal::Words words,
                                                                    std::size_t start);

// The Devanagari digit of a lower-case English digit word ("zero".."nine").
std::optional<std::string> english_digit(std::string_view word);

// Whole text in, rewritten text out; white space collapsed to single spaces.
std::string process(std::string_view text);

}  // namespace textnorm::itn::hi::telephone
