#pragma once
// English text normalization for synthesis, and the letter-spelling tests the
// English phonemizers share. Stateless; thread-safe.

#include <string>
#include <string_view>
#include <unordered_set>

namespace ombrisonic::EnglishTextNormalizer {

// 2 to 5 characters, each one of "A" to "Z".
bool isUppercaseAcronym(std::string_view word);

// Words spelled with letter names before any lexicon lookup: exactly "AI" and
// "US" (exact, case-sensitive).
const std::unordered_set<std::string>& letterNameOverrides();

}  // namespace ombrisonic::EnglishTextNormalizer
