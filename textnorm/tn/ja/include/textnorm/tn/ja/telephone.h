#pragma once
// Japanese telephone class: digit groups said digit by digit and joined with
// ", "; a leading "+" is said "purasu" ("+81 3-1234-5678"). Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::ja::telephone {

std::optional<std::string> parse(std::string_view span);

// The runs of ASCII digits between the separators space, "(", ")", "-" and
// "."; other characters ("+" included) are skipped without closing a run.
std::vector<std::string> digit_groups(std::string_view text);

// The Japanese digit word of every ASCII digit of the text, in order.
std::vector<std::string_view> digit_words(std::string_view text);

}  // namespace textnorm::tn::ja::telephone
