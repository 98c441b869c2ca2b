#pragma once
// The written-integer reader shared by the French, Spanish and Japanese
// cardinal classes: an optional "-", digits grouped by spaces, no-break spaces,
// "," or "." (all ignored), read into signed 64 bits and said with the
// language's number words. Pure, thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn {

using NumberWords = std::string (*)(std::int64_t value);
using SpellDigits = std::string (*)(std::string_view digits);

// The spoken form of the trimmed span, or nothing when it is no such number or
// does not fit in signed 64 bits. A negative number is said as
// "<minus_word> <words of its magnitude>".
std::optional<std::string> parse_grouped_cardinal(std::string_view span, NumberWords number_to_words,
                                                  std::string_view minus_word);

// A trimmed span of plain ASCII digits that opens with 0 and holds more than
// one ("079", "00399"), said digit by digit as codes are, since a number's
// words would drop its zeros; nothing for any other span.
std::optional<std::string> spell_zero_led(std::string_view span, SpellDigits spell_digits);

}  // namespace textnorm::tn
