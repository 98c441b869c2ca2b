#pragma once
// Where and how well each vocabulary term is spoken, found in CTC
// log-probabilities the caller already has.

#include "ombrisonic/vocabulary/CtcDecoding.h"
#include "ombrisonic/vocabulary/CustomVocabularyContext.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ombrisonic {

struct KeywordDetection {
    CustomVocabularyTerm term;
    float score = 0;  // length-normalised log-probability
    std::int64_t totalFrames = 0;
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;  // one past the last emitting frame
    double startTime = 0;
    double endTime = 0;
};

struct SpotKeywordsResult {
    std::vector<KeywordDetection> detections;
    CtcLogProbs logProbs;
    double frameDuration = 0;
    std::int64_t totalFrames = 0;
};

// Every term at least minTermLength characters long with CTC ids (else token
// ids). The threshold is minScore relaxed by 1 per token beyond 3, or -15 when
// minScore is absent. Times are capped at timeCap seconds when one is given.
SpotKeywordsResult spotKeywordsFromLogProbs(const CtcLogProbs& logProbs, double frameDuration,
                                            const CustomVocabularyContext& vocabulary,
                                            std::optional<float> minScore, std::int64_t blankId,
                                            std::optional<double> timeCap = std::nullopt);

// Per-frame log-softmax of logits / temperature; blankBias is then taken off the blank.
CtcLogProbs applyLogSoftmax(const CtcLogProbs& rawLogits, std::int64_t blankId, float temperature, float blankBias);

}  // namespace ombrisonic
