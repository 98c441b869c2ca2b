#pragma once
// English keyword-and-numeral reader of the rule-based normalizer: "Chapter
// XIV" as a cardinal, "Henry VIII" as a regnal ordinal. The numeral readers
// themselves are in textnorm/tn/en/roman.h. Pure, thread-safe.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::roman {

// Words before which a numeral is a cardinal ("Chapter XIV"), matched without
// regard to case; the grammar generator reads the same list.
inline constexpr std::array<std::string_view, 6> CARDINAL_KEYWORDS = {"part",    "class",   "chapter",
                                                                     "article", "section", "paragraph"};

// The span trimmed and spoken, or nothing.
std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::en::roman
