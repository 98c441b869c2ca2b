#pragma once
// Hands a text to the grammar-based normalizer for one language. Stateless; thread-safe.

#include "ombrisonic/tts/frontend/GrammarCall.h"

#include <optional>
#include <string>
#include <string_view>

namespace ombrisonic::RuvoTextNormalizer {

enum class Language { english, mandarin, japanese, french, spanish, german, hindi };

// Exact, case-sensitive match of the seven codes.
std::optional<Language> languageFromRawValue(std::string_view rawValue);
// "en", "zh", "ja", "fr", "es", "de", "hi".
std::string_view rawValue(Language language);

// The normalizer is part of the program.
inline constexpr bool isAvailable = true;

// Never fails: any failure of the normalizer gives the text unchanged.
std::string normalize(std::string_view text, Language language, const GrammarCall& grammar = ruvoGrammarCall);

}  // namespace ombrisonic::RuvoTextNormalizer
