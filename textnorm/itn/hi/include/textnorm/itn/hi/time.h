#pragma once
// Hindi time rewriter: clock times and hour-minute-second durations become
// colon-separated Devanagari digits. Pure functions, thread-safe.

#include "textnorm/itn/hi/cardinal.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace textnorm::itn::hi::time {

// The number words from word k, read as a whole and followed by a word that
// `accept` takes: (position after that word, value), or nothing.
std::optional<std::pair<std::size_t, std::int64_t>> parse_number_before(
    cardinal::Words words, std::size_t k, const std::function<bool(std::string_view)>& accept);

// "मिनट".
bool is_minute_word(std::string_view word);

// "सेकंड" or "सेकण्ड".
bool is_second_word(std::string_view word);

// Unit words that make a fraction phrase a measure rather than a time.
bool is_measure_word(std::string_view word);

// n with at least two digits, in Devanagari digits.
std::string two_digits(std::int64_t n);

// "h:mm" or "h:mm:ss"; absent minutes count as 0.
std::string format_clock(std::int64_t hours, std::optional<std::int64_t> minutes,
                         std::optional<std::int64_t> seconds);

// Whole text in, rewritten text out; white space collapsed to single spaces.
std::string process(std::string_view text);

}  // namespace textnorm::itn::hi::time
