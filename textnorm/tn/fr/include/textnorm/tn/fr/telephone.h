#pragma once
// French telephone class: digit groups split by spaces, brackets, "-" or ".",
// optionally after "+", read digit by digit group by group. The number starts
// with a digit, "+" or "(" and ends with a digit. Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::fr::telephone {

std::optional<std::string> parse(std::string_view span);

// The French digit word of every ASCII digit of the text, in order.
std::vector<std::string_view> digit_words(std::string_view text);

// Runs of ASCII digits, closed by a space, "(", ")", "-" or "."; other
// characters (such as "+") are skipped without closing a run.
std::vector<std::string> digit_groups(std::string_view text);

}  // namespace textnorm::tn::fr::telephone
