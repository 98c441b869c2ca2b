#pragma once
// Holds the eight StyleTTS2 stage models and the BERT and sampler bucket
// models, loaded from <models>/styletts2 (downloaded when missing). Each stage
// has a fixed compute-unit placement unless the store is set to cpuOnly.
//
// Thread-safe: state sits behind one mutex, never held across a download or a
// model load; two first calls may both load, the later assignment wins.

#include "ombrisonic/foundation/AppLogger.h"
#include "platform/ml/ComputeUnits.h"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::ml {
class Model;
}

namespace ombrisonic {

class StyleTTS2ModelStore {
public:
    enum class Stage {
        textEncoder,
        bert,
        refEncoder,
        fusedDiffusionSampler,
        durationPredictor,
        fusedF0nHarSource,
        decoderPre,
        decoderUpsample,
    };
    static constexpr std::size_t stageCount = 8;

    struct StageFile {
        Stage stage;
        const char* file;
        platform::ml::ComputeUnits units;  // when the store is not cpuOnly
    };
    static const std::array<StageFile, stageCount>& stageFiles();

    // Loads nothing. No directory means the default models directory.
    StyleTTS2ModelStore(std::optional<std::filesystem::path> directory, platform::ml::ComputeUnits computeUnits);

    // Makes the default models present and loads the eight stages; returns at
    // once when the text encoder is held. Throws StyleTTS2Error
    // (downloadFailed, modelFileNotFound, corruptedModel) or the cache
    // folder's error. Stages loaded before a failure stay.
    void loadIfNeeded();

    // Throws StyleTTS2Error::notInitialized when the stage is not loaded.
    std::shared_ptr<platform::ml::Model> model(Stage stage) const;
    std::shared_ptr<platform::ml::Model> textEncoder() const { return model(Stage::textEncoder); }
    std::shared_ptr<platform::ml::Model> bert() const { return model(Stage::bert); }
    std::shared_ptr<platform::ml::Model> refEncoder() const { return model(Stage::refEncoder); }
    std::shared_ptr<platform::ml::Model> fusedDiffusionSampler() const { return model(Stage::fusedDiffusionSampler); }
    std::shared_ptr<platform::ml::Model> durationPredictor() const { return model(Stage::durationPredictor); }
    std::shared_ptr<platform::ml::Model> fusedF0nHarSource() const { return model(Stage::fusedF0nHarSource); }
    std::shared_ptr<platform::ml::Model> decoderPre() const { return model(Stage::decoderPre); }
    std::shared_ptr<platform::ml::Model> decoderUpsample() const { return model(Stage::decoderUpsample); }

    // The default model for up to 57 tokens, else the bucket model (fetched
    // and loaded on first need, then kept). Throws noBucketAvailable above
    // 256, notInitialized without a recorded folder, download and load errors.
    std::shared_ptr<platform::ml::Model> bertModel(int tokenCount);
    std::shared_ptr<platform::ml::Model> samplerModel(int tokenCount);

    // The smallest of 64, 128, 256 that holds the count (no default-length rule).
    static int resolveBucket(int tokenCount);
    // The token-axis length for a count: 57 up to 57 tokens, else the bucket.
    static int tokenAxisLength(int tokenCount);

    // Throws notInitialized before the first loadIfNeeded.
    std::filesystem::path repoDir() const;
    // Drops every model; the repository folder stays recorded.
    void unload();

    platform::ml::ComputeUnits computeUnits() const noexcept { return computeUnits_; }
    // The units a model of that placement is loaded with here.
    platform::ml::ComputeUnits unitsFor(platform::ml::ComputeUnits placement) const noexcept;

private:
    enum class BucketKind { bert, sampler };
    std::shared_ptr<platform::ml::Model> bucketModel(BucketKind kind, int tokenCount);
    std::shared_ptr<platform::ml::Model> loadModel(const std::filesystem::path& folder, const std::string& file,
                                                   platform::ml::ComputeUnits placement) const;

    const AppLogger logger_{"StyleTTS2ModelStore"};
    const std::optional<std::filesystem::path> directory_;
    const platform::ml::ComputeUnits computeUnits_;
    mutable std::mutex mutex_;
    std::array<std::shared_ptr<platform::ml::Model>, stageCount> stages_;
    std::map<int, std::shared_ptr<platform::ml::Model>> bucketBertModels_;
    std::map<int, std::shared_ptr<platform::ml::Model>> bucketSamplerModels_;
    std::optional<std::filesystem::path> repoDirectory_;
};

}  // namespace ombrisonic
