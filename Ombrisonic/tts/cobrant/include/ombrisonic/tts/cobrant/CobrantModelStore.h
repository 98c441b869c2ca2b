#pragma once
// A Cobrant variant's models: the encoder, loaded once, and the eight
// frame-bucket synthesizers, loaded on first need and kept; files downloaded
// into <models>/cobrant-v2-coreml/<variant> when one is missing.
//
// Thread-safe: state sits behind one mutex, never held across a download or a
// model load; bucket loads queue on a second lock so a bucket loads once.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/cobrant/CobrantTypes.h"
#include "platform/ml/ComputeUnits.h"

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

namespace CobrantResourceDownloader {
// The variant folder with its nine files, downloaded when one is missing
// (CobrantError::downloadFailed). Without a directory the cache's "Models"
// folder is made; with one nothing is created.
std::filesystem::path ensureModels(CobrantVariant variant, const std::optional<std::filesystem::path>& directory,
                                   const ProgressHandler& progressHandler = {});
}  // namespace CobrantResourceDownloader

class CobrantModelStore {
public:
    struct Synthesizer {
        std::shared_ptr<platform::ml::Model> model;
        int bucket = 0;
    };

    CobrantModelStore(CobrantVariant variant, std::optional<std::filesystem::path> directory,
                      platform::ml::ComputeUnits computeUnits);

    // Ensures the files and loads the encoder; nothing when it is loaded.
    void loadIfNeeded();
    // Throws notInitialized when the encoder is not loaded.
    std::shared_ptr<platform::ml::Model> encoder() const;
    // The smallest bucket holding the frames (256 for 256 or fewer).
    // Throws durationOverflow above 2048, notInitialized before loadIfNeeded.
    Synthesizer synthesizer(int frames);
    static int bucketFor(int frames);
    void unload();

    // One model file of the folder with the store's compute units. Throws
    // modelFileNotFound or corruptedModel.
    std::shared_ptr<platform::ml::Model> loadModel(const std::filesystem::path& folder, const std::string& name) const;

    CobrantVariant variant() const noexcept { return variant_; }

private:
    const AppLogger logger_{"CobrantModelStore"};
    const CobrantVariant variant_;
    const std::optional<std::filesystem::path> directory_;
    const platform::ml::ComputeUnits computeUnits_;
    mutable std::mutex mutex_;
    std::mutex bucketLoadMutex_;
    std::shared_ptr<platform::ml::Model> encoderModel_;
    std::map<int, std::shared_ptr<platform::ml::Model>> bucketModels_;
    std::optional<std::filesystem::path> repoDirectory_;
};

}  // namespace ombrisonic
