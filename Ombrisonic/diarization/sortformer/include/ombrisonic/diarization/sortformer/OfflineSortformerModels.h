#pragma once
// The whole-file Sortformer: fixed window geometry, the loaded model and the
// two input arrays every window reuses. The model is stateless: one window, one prediction.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/foundation/ANEMemoryOptimizer.h"
#include "ombrisonic/foundation/ModelNamesDiarization.h"

#include "platform/ml/ML.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic {

struct OfflineSortformerConfig {
    using ModelPrecision = ModelNames::Sortformer::ModelPrecision;

    ModelPrecision precision = ModelPrecision::fp16;
    std::int64_t windowOutputFrames = 384;
    std::int64_t subsamplingFactor = 8;
    std::int64_t numSpeakers = 4;
    std::int64_t melFeatures = 128;
    std::int64_t sampleRate = 16000;
    std::int64_t melWindow = 400;
    std::int64_t melStride = 160;
    std::int64_t overlapOutputFrames = 100;

    OfflineSortformerConfig() = default;
    explicit OfflineSortformerConfig(ModelPrecision weights, std::int64_t overlap = 100)
        : precision(weights), overlapOutputFrames(overlap) {}

    static OfflineSortformerConfig offlineV2_1();

    float frameDurationSeconds() const;
    // windowOutputFrames × subsamplingFactor; throws configurationError when it overflows.
    std::int64_t windowMelFrames() const;
    // The model file within the repository for this precision.
    std::string modelPath() const;
};

// Copies share the model and the two input arrays: never run two copies at once.
struct OfflineSortformerModels {
    std::shared_ptr<const platform::ml::Model> mainModel;
    double compilationDuration = 0.0;
    OfflineSortformerConfig config;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer;
    std::shared_ptr<platform::ml::MultiArray> melArray;        // float32 [1, melFeatures, windowMelFrames]
    std::shared_ptr<platform::ml::MultiArray> melLengthArray;  // int32 [1]

    OfflineSortformerModels(OfflineSortformerConfig config, std::shared_ptr<const platform::ml::Model> mainModel,
                            double compilationDuration);

    static OfflineSortformerModels load(const OfflineSortformerConfig& config, const std::filesystem::path& modelPath,
                                        platform::ml::ComputeUnits computeUnits);
    static OfflineSortformerModels loadFromHuggingFace(const OfflineSortformerConfig& config,
                                                       const std::optional<std::filesystem::path>& cacheDirectory,
                                                       platform::ml::ComputeUnits computeUnits,
                                                       const ProgressHandler& progressHandler = {});

    // One window: melTimeMajor holds frame t's bins at t × melFeatures; validMelFrames
    // of them are used (at most one window), the rest of the input is zero.
    // Refuses a negative count or too few values (invalidState); no "speaker_preds"
    // is inferenceFailed.
    std::vector<float> runOffline(std::span<const float> melTimeMajor, std::int64_t validMelFrames) const;
};

}  // namespace ombrisonic
