#pragma once
// Chinese whitelist of the rule-based normalizer: fixed written forms and
// their spoken words. Read-only, thread-safe.

#include "textnorm/word_table.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::zh::whitelist {

// 19 rows; keys are exact ("Dr." and "Dr" are separate rows).
extern const WordTable WHITELIST;

// Trims the span and looks the whole of it up, case-sensitively.
std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::zh::whitelist
