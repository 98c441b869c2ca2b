#pragma once
// The thresholds a vocabulary boosting session is made with, how they resolve
// against the vocabulary's size class, and which spotted terms it reports.
// Plain values and pure functions.

#include "ombrisonic/vocabulary/ContextBiasingConstants.h"
#include "ombrisonic/vocabulary/KeywordDetection.h"

#include <optional>
#include <string>
#include <vector>

namespace ombrisonic {

struct VocabularyBoostingThresholds {
    static constexpr float defaultDetectionMinScore = -6.5f;

    std::optional<float> cbw;            // absent: the size class's
    std::optional<float> minSimilarity;  // absent: the size class's
    double marginSeconds = 0.5;
    float detectionMinScore = defaultDetectionMinScore;

    static VocabularyBoostingThresholds defaultThresholds() { return {}; }
    bool operator==(const VocabularyBoostingThresholds&) const = default;
};

struct VocabularyRescoreParameters {
    float cbw = 0;
    float minSimilarity = 0;
    double marginSeconds = 0;
    bool operator==(const VocabularyRescoreParameters&) const = default;
};

// cbw from the thresholds or the size class; minSimilarity likewise, but never
// below the vocabulary's own floor; the thresholds' margin.
VocabularyRescoreParameters vocabularyRescoreParameters(const VocabularyBoostingThresholds& thresholds,
                                                        const ContextBiasingConstants::VocabSizeConfig& sizeConfig,
                                                        float vocabularyFloor);

// The texts of the terms heard: detections by start time (ties in the given
// order) scoring at least minScore (NaN never does), the first of each
// lower-cased text, spelled as the term writes it.
std::vector<std::string> detectedTermTexts(const std::vector<KeywordDetection>& detections, float minScore);

}  // namespace ombrisonic
