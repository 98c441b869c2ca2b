#pragma once
// English ordinals of the rule-based normalizer: "21st", "1,000th", and the
// ordinal words other classes speak numbers with. Pure, thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::ordinal {

// The span trimmed and spoken as an ordinal; a suffix that does not fit the
// number is read as its letters ("21th" -> "twenty one th").
std::optional<std::string> parse(std::string_view span);

// "twenty one" -> "twenty first"; an unknown last word takes "th".
std::string cardinal_to_ordinal(std::string_view words);

// The ordinal words of n ("one hundred first").
std::string number_to_ordinal(std::int64_t n);

}  // namespace textnorm::tn::en::ordinal
