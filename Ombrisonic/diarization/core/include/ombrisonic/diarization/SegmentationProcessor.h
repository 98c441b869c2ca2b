#pragma once
// One window of 16 kHz mono audio through the powerset segmentation model:
// per frame, which of three local speakers are active. Stateless per call
// apart from its memory optimizer; safe to use from one thread at a time.

#include "ombrisonic/diarization/DiarizerTypes.h"
#include "ombrisonic/foundation/ANEMemoryOptimizer.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "platform/ml/Model.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ombrisonic {

// [batch][frame][local speaker], every value 0.0 or 1.0.
using SegmentationResult = std::vector<std::vector<std::vector<float>>>;

class SegmentationProcessor {
public:
    static constexpr std::int64_t powersetClasses = 7;
    static constexpr std::int64_t localSpeakers = 3;

    struct Output {
        SegmentationResult segments;
        platform::ml::DictionaryFeatureProvider featureProvider;
    };

    // The first chunkSize samples ("audio" [1, 1, chunkSize], zero-padded) →
    // decoded activity. Throws the model's error, or DiarizerError::processingFailed
    // when "segments" is missing or not float32 [1, frames ≥ 1, 7].
    Output getSegments(std::span<const float> audioChunk, const platform::ml::Model& segmentationModel,
                       std::int64_t chunkSize);

    // The speakers of the best-scoring class (the lowest index among equal scores).
    static void decodePowerset(std::span<const float> scores, std::span<float> activity);

private:
    AppLogger logger_{"Segmentation"};
    ANEMemoryOptimizer memoryOptimizer_;
};

// Stateless checks of recordings and embeddings.
struct AudioValidation {
    // Not empty, finite, and an L2 norm above 0.1.
    static bool validateEmbedding(std::span<const float> embedding);
    // Duration (at 16 kHz), emptiness and loudness, issues in that order.
    static AudioValidationResult validateAudio(std::span<const float> samples);
    static float calculateRMS(std::span<const float> samples);
};

}  // namespace ombrisonic
