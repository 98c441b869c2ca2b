#pragma once
// The online diarizer's two models (powerset segmentation and speaker
// embedding) and the ways to obtain them. An immutable value; the models are
// shared and may predict from several threads.

#include "ombrisonic/download/DownloadConfig.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelConfiguration.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ombrisonic {

// Kept in the public vocabulary; it holds nothing.
struct CoreMLDiarizer {};

struct DiarizerModels {
    std::shared_ptr<platform::ml::Model> segmentationModel;
    std::shared_ptr<platform::ml::Model> embeddingModel;
    double compilationDuration = 0.0;  // seconds to obtain and load both, downloads included

    // The segmentation and embedding file names.
    static const std::vector<std::string>& requiredModelNames();
    // All compute units, low-precision accumulation on; CPU and Neural Engine
    // when the environment holds "CI".
    static platform::ml::ModelConfiguration defaultConfiguration();
    static std::filesystem::path defaultModelsDirectory();

    // `to` is the repository folder (its parent the models root); missing files
    // are downloaded and a damaged cache repaired once. Throws the download or
    // load error, or DiarizerError::modelDownloadFailed when a model is missing.
    static DiarizerModels download(const std::optional<std::filesystem::path>& to = std::nullopt,
                                   const std::optional<platform::ml::ModelConfiguration>& configuration = std::nullopt,
                                   const ProgressHandler& progressHandler = {});
    static DiarizerModels downloadIfNeeded(
        const std::optional<std::filesystem::path>& to = std::nullopt,
        const std::optional<platform::ml::ModelConfiguration>& configuration = std::nullopt,
        const ProgressHandler& progressHandler = {});
    static DiarizerModels load(const std::optional<std::filesystem::path>& from = std::nullopt,
                               const std::optional<platform::ml::ModelConfiguration>& configuration = std::nullopt,
                               const ProgressHandler& progressHandler = {});
    // Two compiled models the caller already has; load errors pass through.
    static DiarizerModels load(const std::filesystem::path& localSegmentationModel,
                               const std::filesystem::path& localEmbeddingModel,
                               const std::optional<platform::ml::ModelConfiguration>& configuration = std::nullopt);
};

}  // namespace ombrisonic
