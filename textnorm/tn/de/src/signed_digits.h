#pragma once
// ASCII digits with a separate minus flag, read into signed 64 bits so that
// the smallest value (a magnitude of 2^63) is still a number.

#include "textnorm/tn/integer_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::de::detail {

inline std::optional<std::int64_t> read_signed(std::string_view digits, bool negative) {
    if (!all_ascii_digits(digits)) return std::nullopt;
    return parse_i64(negative ? "-" + std::string(digits) : std::string(digits));
}

// number_to_words-style words; a negative zero keeps its "minus".
template <class Words>
std::string signed_words(std::int64_t value, bool negative, Words words, std::string_view minus) {
    if (negative && value == 0) return std::string(minus) + " " + words(0);
    return words(value);
}

}  // namespace textnorm::tn::de::detail
