#pragma once
// Finds vocabulary terms in audio: runs the CTC models over 16 kHz mono
// samples (15 s windows, longer audio in windows 13 s apart whose shared
// frames are averaged) and searches the per-frame log-probabilities for each
// term. An immutable value: calls from several threads at once are safe, each
// allocating its own arrays; the models are shared with every other holder.

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/vocabulary/CtcLogProbWindows.h"
#include "ombrisonic/vocabulary/CtcModels.h"
#include "ombrisonic/vocabulary/KeywordDetection.h"

#include <cstdint>
#include <optional>
#include <span>

namespace platform::ml {
class MultiArray;
}

namespace ombrisonic {

class CtcKeywordSpotter {
public:
    using KeywordDetection = ombrisonic::KeywordDetection;
    using SpotKeywordsResult = ombrisonic::SpotKeywordsResult;
    using CtcLogProbResult = ombrisonic::CtcLogProbResult;

    CtcKeywordSpotter(CtcModels models, std::int64_t blankId);

    const CtcModels& models() const { return models_; }
    std::int64_t blankId() const { return blankId_; }
    std::int64_t sampleRate() const { return sampleRate_; }
    std::int64_t maxModelSamples() const { return maxModelSamples_; }
    std::int64_t chunkOverlapSamples() const { return chunkOverlapSamples_; }
    bool debugMode() const { return debugMode_; }
    float temperature() const { return temperature_; }
    float blankBias() const { return blankBias_; }

    // One window: the first maxModelSamples samples (the rest ignored), shown to
    // the models zero-padded to full size; padding frames beyond the valid ones
    // plus one are cut off. Throws ASRError::processingFailed for a missing or
    // malformed model output; prediction errors pass through.
    CtcLogProbResult computeLogProbs(std::span<const float> audioSamples) const;
    // Any length: windows in order, joined; empty when the first window has no frames.
    CtcLogProbResult computeLogProbsChunked(std::span<const float> audioSamples) const;

    // Empty audio runs no model; times are capped at the audio's duration.
    SpotKeywordsResult spotKeywordsWithLogProbs(std::span<const float> audioSamples,
                                                const CustomVocabularyContext& customVocabulary,
                                                std::optional<float> minScore = std::nullopt) const;
    SpotKeywordsResult spotKeywordsFromLogProbs(const CtcLogProbs& logProbs, double frameDuration,
                                                const CustomVocabularyContext& customVocabulary,
                                                std::optional<float> minScore = std::nullopt) const;

    static CtcLogProbs applyLogSoftmax(const CtcLogProbs& rawLogits, std::int64_t blankId, float temperature,
                                       float blankBias);

private:
    AppLogger logger_;
    CtcModels models_;
    std::int64_t blankId_;
    std::int64_t sampleRate_ = 16000;
    std::int64_t maxModelSamples_ = 240000;
    std::int64_t chunkOverlapSamples_ = 32000;
    bool debugMode_ = false;
    float temperature_ = 1.0f;
    float blankBias_ = 0.0f;
};

// The CTC head's scores as T rows of V values, read through the array's
// strides: rank 3 [1, T, V] or rank 4 [1, V, 1, T]. Any other rank throws
// ASRError::processingFailed ("Unexpected CTC output rank: [...]").
CtcLogProbs ctcHeadRows(const platform::ml::MultiArray& head);

}  // namespace ombrisonic
