#pragma once
// The streaming Sortformer's combined model (pre-encoder embeddings and speaker
// probabilities in one call) and the six input arrays every chunk reuses.

#include "ombrisonic/diarization/sortformer/SortformerConfig.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/foundation/ANEMemoryOptimizer.h"

#include "platform/ml/ML.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic {

// Copies share the model and the arrays: never run two copies at once.
struct SortformerModels {
    struct EmbeddedConfig {
        std::int64_t chunkLen = 0;
        std::int64_t chunkLeftContext = 0;
        std::int64_t chunkRightContext = 0;
        std::int64_t fifoLen = 0;
        std::int64_t spkcacheLen = 0;
        friend bool operator==(const EmbeddedConfig&, const EmbeddedConfig&) = default;
    };

    struct MainModelOutput {
        std::vector<float> predictions;      // cache rows, FIFO rows, window rows; numSpeakers each
        std::vector<float> chunkEmbeddings;  // window rows of preEncoderDims
        std::int64_t chunkLength = 0;        // valid embedding rows
    };

    // Bytes of physical memory; absent when unknown.
    using MemoryProbe = std::function<std::optional<std::uint64_t>()>;

    std::shared_ptr<const platform::ml::Model> mainModel;
    double compilationDuration = 0.0;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer;
    std::shared_ptr<platform::ml::MultiArray> chunkArray;
    std::shared_ptr<platform::ml::MultiArray> chunkLengthArray;
    std::shared_ptr<platform::ml::MultiArray> fifoArray;
    std::shared_ptr<platform::ml::MultiArray> fifoLengthArray;
    std::shared_ptr<platform::ml::MultiArray> spkcacheArray;
    std::shared_ptr<platform::ml::MultiArray> spkcacheLengthArray;

    SortformerModels(const SortformerConfig& config, std::shared_ptr<const platform::ml::Model> model,
                     double duration);

    // Throws inferenceFailed for a missing output; platform errors pass through.
    MainModelOutput runMainModel(std::span<const float> chunk, std::int64_t chunkLength,
                                 std::span<const float> spkcache, std::int64_t spkcacheLength,
                                 std::span<const float> fifo, std::int64_t fifoLength,
                                 const SortformerConfig& config) const;

    // The geometry recorded in the model's metadata, when all five entries parse.
    std::optional<EmbeddedConfig> embeddedConfig() const;

    static SortformerModels load(const SortformerConfig& config, const std::filesystem::path& mainModelPath,
                                 std::optional<platform::ml::ComputeUnits> computeUnits = std::nullopt);
    static SortformerModels loadFromHuggingFace(const SortformerConfig& config,
                                                const std::optional<std::filesystem::path>& cacheDirectory,
                                                std::optional<platform::ml::ComputeUnits> computeUnits = std::nullopt,
                                                const ProgressHandler& progressHandler = {});

    // CPU only for the large fp16 high-context heads on machines under 8 GiB.
    static platform::ml::ComputeUnits recommendedComputeUnits(const SortformerConfig& config,
                                                              const MemoryProbe& physicalMemory = {});
    static platform::ml::ModelConfiguration defaultConfiguration();
    static std::optional<std::uint64_t> physicalMemoryBytes();
};

}  // namespace ombrisonic
