#pragma once
// 192-value speaker embeddings of 16 kHz recordings from the CAM++ model pair:
// a preprocessor (waveform to 80-value frames) and the embedding model, with
// the frames mean-normalised over time and the embedding scaled to unit length.
// Thread-safe: one lock runs one embedding at a time per embedder.

#include "ombrisonic/download/DownloadConfig.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelConfiguration.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace ombrisonic {

struct CampPlusModels {
    std::shared_ptr<platform::ml::Model> preprocessor;
    std::shared_ptr<platform::ml::Model> model;

    static std::filesystem::path defaultCacheDirectory();
    // The "campplus" folder under the cache; without force, kept when both models are there.
    static std::filesystem::path download(bool force = false, const ProgressHandler& progressHandler = {});
    static CampPlusModels downloadAndLoad(const ProgressHandler& progressHandler = {});
    // Throws ASRError(processingFailed) for a missing model.
    static CampPlusModels load(const std::filesystem::path& folder);
    static bool modelsExist(const std::filesystem::path& folder);
    static std::shared_ptr<platform::ml::Model> loadModel(const std::string& name, const std::filesystem::path& folder,
                                                          const platform::ml::ModelConfiguration& configuration);
};

class CampPlusEmbedder {
public:
    static constexpr std::size_t embeddingDim = 192;

    explicit CampPlusEmbedder(CampPlusModels models) : models_(std::move(models)) {}
    static std::unique_ptr<CampPlusEmbedder> load(const ProgressHandler& progressHandler = {});

    // Unit-length embedding; ASRError(processingFailed) when a model output is
    // missing or the features are not float32 [1, T, 80]; model errors pass through.
    std::vector<float> embed(std::span<const float> samples);
    // The file converted to 16 kHz mono first.
    std::vector<float> embed(const std::filesystem::path& audioFile);

    // Σ a[i] b[i] over the indexes both have.
    static float cosine(std::span<const float> a, std::span<const float> b);
    // Subtracts each feature's mean over time, in place through the strides.
    static void normalizeFeatures(platform::ml::MultiArray& features);

private:
    CampPlusModels models_;
    std::mutex lock_;
};

}  // namespace ombrisonic
