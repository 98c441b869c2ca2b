#pragma once
// A signed 64-bit number in words from a language's words for magnitudes.
// Pure, thread-safe.

#include <cstdint>
#include <string>
#include <string_view>

namespace textnorm::tn {

// `zero` for 0; otherwise the words of the magnitude, after `minus` and a
// space when the value is negative (the smallest 64-bit value included).
std::string signed_number_words(std::int64_t value, std::string_view zero, std::string_view minus,
                                std::string (*magnitude_words)(std::uint64_t magnitude));

}  // namespace textnorm::tn
