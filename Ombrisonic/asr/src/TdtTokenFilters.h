#pragma once
// Language filters applied to each joint decision of the greedy decoder.

#include <optional>
#include <vector>

#include "ombrisonic/asr/AsrVocabulary.h"
#include "ombrisonic/foundation/Language.h"

namespace ombrisonic::tdt {

// A probability as a confidence: clamped to [0, 1], 0 when not finite.
float clampedConfidence(float probability);

// A token not written in the language's script becomes the best top-K
// candidate that is, with that candidate's softmax share as its confidence.
void applyLanguageScriptFilter(int& token, float& confidence, const std::optional<std::vector<int>>& topKIds,
                               const std::optional<std::vector<float>>& topKLogits, std::optional<Language> language,
                               const AsrVocabulary* vocabulary, int blankId);

// French: a token of the suppressed set becomes the best Latin-script top-K
// candidate outside the set; kept when there is none.
void applyFrenchTokenSuppression(int& token, float& confidence, const std::optional<std::vector<int>>& topKIds,
                                 const std::optional<std::vector<float>>& topKLogits, const AsrVocabulary* vocabulary,
                                 int blankId);

}  // namespace ombrisonic::tdt
