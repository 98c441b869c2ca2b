#pragma once
// Process-wide custom replacement rules for inverse normalization: a spoken
// phrase and the written text that replaces it. Every function is
// thread-safe: lookups share one reader-writer lock, changes take it alone.

#include "textnorm/span_text.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::custom_rules {

// Adds a rule, or replaces the written form of an existing one in place. The
// pattern is `spoken` lower-cased (not trimmed); `written` is kept as given.
void add_rule(std::string_view spoken, std::string_view written);

// Removes every rule whose pattern equals `spoken` lower-cased; true when one went.
bool remove_rule(std::string_view spoken);

void clear_rules();

std::size_t rule_count();

// Bytes of the longest pattern; 0 without rules.
std::size_t longest_pattern();

// The converter every chain asks first: the replacement of the rule whose
// pattern equals the span lower-cased and trimmed, or nothing.
std::optional<std::string> parse(const SpanText& span);

}  // namespace textnorm::custom_rules
