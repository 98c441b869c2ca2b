#pragma once
// English single tokens that mix letters, digits and symbols, of the
// rule-based normalizer: "X++", "#1", "R&D", "abc123". Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::word {

// The span trimmed and spoken piece by piece (letters as written, digits one
// by one, symbols as words), or nothing.
std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::en::word
