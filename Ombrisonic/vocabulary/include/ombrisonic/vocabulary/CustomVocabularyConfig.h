#pragma once
// The JSON document of a vocabulary file. Absent optional values are left out
// when written; textLowercased is never written.

#include "ombrisonic/vocabulary/CustomVocabularyTerm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ombrisonic {

struct CustomVocabularyConfig {
    std::optional<float> alpha;
    std::vector<CustomVocabularyTerm> terms;
    std::optional<float> minCtcScore;
    std::optional<float> minSimilarity;
    std::optional<float> minCombinedConfidence;
    std::optional<std::int64_t> minTermLength;

    // Throws the JSON library's errors (malformed text, missing "terms" or "text", wrong types).
    static CustomVocabularyConfig decode(const std::string& json);
    std::string encode() const;
};

}  // namespace ombrisonic
