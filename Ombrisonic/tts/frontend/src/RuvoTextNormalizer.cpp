/*
 * Maps languages to their codes and runs text through a caller-supplied grammar function,
 * returning the text unchanged when that function yields no result.
 */
#include "ombrisonic/tts/frontend/RuvoTextNormalizer.h"

#include <array>

namespace ombrisonic::RuvoTextNormalizer {
namespace {

// The position is the Language value, since both lookups cast between index and enum; reorder the
// two together.
constexpr std::array<std::string_view, 7> kRuvoLanguageCodes{"en", "zh", "ja", "fr", "es", "de", "hi"};

}  // namespace

std::optional<Language> languageFromRawValue(std::string_view rawValue) {
    for (std::size_t i = 0; i < kRuvoLanguageCodes.size(); ++i) {
        if (kRuvoLanguageCodes[i] == rawValue) return static_cast<Language>(i);
    }
    return std::nullopt;
}

std::string_view rawValue(Language language) { return kRuvoLanguageCodes[static_cast<std::size_t>(language)]; }

std::string normalize(std::string_view text, Language language, const GrammarCall& grammar) {
    if (auto result = grammar(text, rawValue(language))) return std::move(*result);
    return std::string(text);
}

}  // namespace ombrisonic::RuvoTextNormalizer
