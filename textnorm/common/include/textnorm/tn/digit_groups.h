#pragma once
// Whether a written amount is a well-formed number: digits with "," or "."
// between them, optionally in groups of three after a space, a no-break space
// or a narrow no-break space. Pure, thread-safe.

#include <string_view>

namespace textnorm::tn {

// ASCII digits, "," and "." only; one leading separator allowed; first and last
// of the rest are digits; no two separators side by side.
bool is_separated_digits(std::string_view text);

// Separated digits, or such groups split by U+0020, U+00A0 or U+202F where
// every later group starts with exactly three digits.
bool is_grouped_number(std::string_view text);

// Whether an integer's "," and "." only group thousands: every "." is followed
// by exactly three digits, and so is every mark when both kinds appear. A
// mark that fails is a decimal point ("1.5", "1 234.5", "12,345.6"), and the
// text is no integer. Lone commas keep the integer readings ("12,34").
bool marks_only_group_digits(std::string_view text);

}  // namespace textnorm::tn
