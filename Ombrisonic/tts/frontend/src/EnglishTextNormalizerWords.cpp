#include "ombrisonic/tts/frontend/EnglishTextNormalizer.h"

namespace ombrisonic::EnglishTextNormalizer {

bool isUppercaseAcronym(std::string_view word) {
    // Every character must be one ASCII capital, so characters and bytes coincide.
    if (word.size() < 2 || word.size() > 5) return false;
    for (const char c : word) {
        if (c < 'A' || c > 'Z') return false;
    }
    return true;
}

const std::unordered_set<std::string>& letterNameOverrides() {
    static const std::unordered_set<std::string> words{"AI", "US"};
    return words;
}

}  // namespace ombrisonic::EnglishTextNormalizer
