/*
 * Constructs a vocabulary term, normalizing its similarity threshold and caching a lowercased copy
 * of its text.
 */
#include "ombrisonic/vocabulary/CustomVocabularyTerm.h"

#include "Utf8Text.h"

#include <cmath>

namespace ombrisonic {

static std::optional<float> clampedTermSimilarity(std::optional<float> value) {
    if (!value) return std::nullopt;
    // NaN needs its own test because it compares false with everything and would slip through both
    // range checks. An unset value stays unset, which is distinct from 0.
    if (std::isnan(*value) || *value < 0) return 0.0f;
    return *value > 1 ? 1.0f : *value;
}

CustomVocabularyTerm::CustomVocabularyTerm(std::string text, std::optional<float> weight,
                                           std::optional<std::vector<std::string>> aliases,
                                           std::optional<std::vector<std::int64_t>> tokenIds,
                                           std::optional<std::vector<std::int64_t>> ctcTokenIds,
                                           std::optional<float> minSimilarity)
    : text_(std::move(text)),
      weight_(weight),
      aliases_(std::move(aliases)),
      tokenIds_(std::move(tokenIds)),
      ctcTokenIds_(std::move(ctcTokenIds)),
      minSimilarity_(clampedTermSimilarity(minSimilarity)),
      textLowercased_(vocabtext::lowercased(text_)) {}

}  // namespace ombrisonic
