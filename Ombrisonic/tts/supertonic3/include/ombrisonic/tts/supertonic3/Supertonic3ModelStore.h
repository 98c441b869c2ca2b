#pragma once
// The models of one Supertonic-3 engine: text encoder, duration predictor and
// vocoder loaded together, and either one vector estimator or, for the
// bucketed form, the fixed-length estimators loaded the first time a latent
// length needs them. Files come through Supertonic3ResourceDownloader.
//
// Thread-safe: state sits behind one mutex, never held across a download or a
// model load; bucket loads queue on a second lock so each loads once.

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/supertonic3/Supertonic3Types.h"
#include "platform/ml/ComputeUnits.h"
#include "platform/ml/ModelConfiguration.h"

#include <cstdint>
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

class Supertonic3ModelStore {
public:
    struct Estimator {
        std::shared_ptr<platform::ml::Model> model;
        // The latent length the caller pads to (the bucket, or the length asked for).
        std::int64_t paddedLength = 0;
    };

    Supertonic3ModelStore(std::optional<std::filesystem::path> directory, platform::ml::ComputeUnits computeUnits,
                          Supertonic3VectorEstimator vectorEstimator);

    // Nothing when the text encoder is loaded. Else files, "tts.json" (a bad
    // one is a warning and keeps the defaults), then the models. Throws the
    // downloader's errors, modelFileNotFound, corruptedModel; a failed load
    // keeps none of its models.
    void loadIfNeeded();

    // Each throws notInitialized when not loaded.
    std::shared_ptr<platform::ml::Model> textEncoder() const;
    std::shared_ptr<platform::ml::Model> durationPredictor() const;
    std::shared_ptr<platform::ml::Model> vocoder() const;
    // Bucketed: the smallest bucket >= latentLength (inferenceFailed above
    // 512), loaded on first need. Dynamic forms: the estimator and the length.
    Estimator vectorEstimator(std::int64_t latentLength);

    // Still answer after unload; notInitialized before the first load.
    std::filesystem::path repoDir() const;
    std::filesystem::path unicodeIndexerURL() const;
    // Drops every model; repoDir and config stay.
    void unload();

    // base / relative with the configuration: modelFileNotFound when nothing
    // is there, corruptedModel when it will not open.
    std::shared_ptr<platform::ml::Model> loadModel(const std::string& relative, const std::filesystem::path& base,
                                                   const platform::ml::ModelConfiguration& configuration) const;

    Supertonic3Config config() const;
    Supertonic3VectorEstimator vectorEstimatorOption() const noexcept { return veOption_; }
    platform::ml::ComputeUnits computeUnits() const noexcept { return computeUnits_; }
    // The bucket for a latent length; inferenceFailed above 512.
    static std::int64_t bucketFor(std::int64_t latentLength);

private:
    const AppLogger logger_{"Supertonic3ModelStore"};
    const std::optional<std::filesystem::path> directory_;
    const platform::ml::ComputeUnits computeUnits_;
    const Supertonic3VectorEstimator veOption_;
    mutable std::mutex mutex_;
    std::mutex bucketLoadMutex_;
    std::optional<std::filesystem::path> repoDirectory_;
    std::shared_ptr<platform::ml::Model> textEncoderModel_;
    std::shared_ptr<platform::ml::Model> durationPredictorModel_;
    std::shared_ptr<platform::ml::Model> vocoderModel_;
    std::shared_ptr<platform::ml::Model> vectorEstimatorModel_;
    std::map<std::int64_t, std::shared_ptr<platform::ml::Model>> bucketModels_;
    Supertonic3Config config_;
};

}  // namespace ombrisonic
