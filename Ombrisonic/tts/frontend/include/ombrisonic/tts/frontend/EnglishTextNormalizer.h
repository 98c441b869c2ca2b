#pragma once
// English text normalization for synthesis, and the letter-spelling tests the
// English phonemizers share. Stateless; thread-safe.

#include "ombrisonic/tts/frontend/GrammarCall.h"

#include <string>
#include <string_view>
#include <unordered_set>

namespace ombrisonic::EnglishTextNormalizer {

// Rewrites Roman numerals in parentheses and list markers, then asks the
// grammar-based normalizer ("en"); what that leaves as written (all of it,
// when it changes nothing) its own rules say: e-mail and web addresses, hosts
// with ports and IP addresses, version numbers, vulgar fractions, hashtags,
// then times, decades, decimals, ordinals, leading-zero numbers, years and
// cardinals. Never fails: the text comes back unchanged when nothing applies.
std::string normalize(std::string_view text, const GrammarCall& grammar = ruvoGrammarCall);

// 2 to 5 characters, each one of "A" to "Z".
bool isUppercaseAcronym(std::string_view word);

// Words spelled with letter names before any lexicon lookup: exactly "AI" and
// "US" (exact, case-sensitive).
const std::unordered_set<std::string>& letterNameOverrides();

}  // namespace ombrisonic::EnglishTextNormalizer
