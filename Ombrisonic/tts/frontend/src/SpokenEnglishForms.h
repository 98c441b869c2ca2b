#pragma once
// English words for the forms both the English normalizer's fallback rules and
// the Tresko rewriter say: decades and clock times, through the say-as
// interpreter. Pure; thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace ombrisonic::detail {

// Say-as words with hyphens turned into spaces ("twenty-one" -> "twenty one").
std::string sayAs(std::string_view text, std::string_view kind);
// The words, or none when a numeric character is left in them.
std::optional<std::string> spokenUnlessNumeric(std::string words);

// "1990" -> "nineteen nineties", "80" -> "eighties", "2000" -> "two thousands";
// none unless the digits end in 0 and are not all zero.
std::optional<std::string> decadeWords(std::string_view digits);
// "10:30" -> "ten thirty", "10:05" -> "ten oh five"; none when it cannot be said.
std::optional<std::string> clockWords(std::string_view hoursAndMinutes);

}  // namespace ombrisonic::detail
