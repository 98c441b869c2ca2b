#pragma once
// English address tables of the rule-based normalizer: street-type and
// compass abbreviations and United States postal state codes. Read-only,
// thread-safe.

#include "textnorm/word_table.h"

#include <optional>
#include <string_view>

namespace textnorm::tn::en::address {

extern const WordTable SUFFIX;       // 16 rows, lower-case keys
extern const WordTable DIRECTIONAL;  // 8 rows, capital keys
extern const WordTable STATE;        // 50 rows, two capital letters

// Street-part word, ASCII capitals folded first ("ST" gives "Street").
std::optional<std::string_view> lookup_suffix(std::string_view word);
// Word after the house number, exactly as written.
std::optional<std::string_view> lookup_directional(std::string_view word);
// Word after the street part, exactly as written.
std::optional<std::string_view> lookup_state(std::string_view word);

}  // namespace textnorm::tn::en::address
