#pragma once
// English whitelist of the rule-based normalizer: fixed written forms and
// their spoken words, "No. 5", "St. Louis" and dotted capital initials.
// Read-only, thread-safe.

#include "textnorm/word_table.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::whitelist {

// 37 rows; keys are exact ("Dr." and "Dr" are separate rows).
extern const WordTable WHITELIST;

// The trimmed span looked up in the table, then read as "No. <number>",
// "St. <Name>" or initials ("U.S.A." gives "USA"); nothing otherwise.
std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::en::whitelist
