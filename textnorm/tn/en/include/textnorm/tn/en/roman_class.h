#pragma once
// English keyword-and-numeral reader of the rule-based normalizer: "Chapter
// XIV" as a cardinal, "Henry VIII" as a regnal ordinal. The numeral readers
// themselves are in textnorm/tn/en/roman.h. Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::roman {

// The span trimmed and spoken, or nothing.
std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::en::roman
