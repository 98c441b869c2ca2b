#pragma once
// English whitelist of the rule-based normalizer: fixed written forms and
// their spoken words. Read-only, thread-safe.

#include "textnorm/word_table.h"

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::whitelist {

// 37 rows; keys are exact ("Dr." and "Dr" are separate rows).
extern const WordTable WHITELIST;

// Looks the trimmed span up in the table. The further English rules of
// the rule-based normalizer are not built yet, so a miss declines.
std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::en::whitelist
