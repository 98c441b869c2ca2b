#pragma once
// English decimals of the rule-based normalizer: "3.14", ".5", "1.5 million",
// "1.5 K", and versions, "3.5.17", "v2.10.3", "10.0.19045". Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::decimal {

// The span trimmed and spoken, or nothing; a whole number needs a scale.
std::optional<std::string> parse(std::string_view span);

// A version with a build's long part ("10.0.19045", "6.1.7601",
// "10.0.22631.4602"), which no telephone or date reader takes.
bool is_long_version(std::string_view span);

}  // namespace textnorm::tn::en::decimal
