#pragma once
// A Morvane release's loaded models: text and acoustic models with the
// phoneme vocabulary, and on request the G2P model with its tables. Files
// live in <models>/morvane-8m-coreml/<subfolder> and are downloaded when one
// is missing. Compute units that involve the GPU are refused; the G2P always
// runs on the CPU.
//
// Thread-safe: state sits behind one mutex, never held across a download or a
// model load; two overlapping loads may both load, and the later one wins.

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/ModelNames.h"
#include "ombrisonic/g2p/KokoroAneVocab.h"
#include "ombrisonic/tts/morvane/MorvaneG2P.h"
#include "ombrisonic/tts/morvane/MorvaneTypes.h"
#include "platform/ml/ComputeUnits.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::ml {
class Model;
}

namespace ombrisonic {

class MorvaneModelStore {
public:
    struct Models {
        std::shared_ptr<platform::ml::Model> text;
        std::shared_ptr<platform::ml::Model> acoustic;
    };

    // Touches nothing on disk.
    MorvaneModelStore(MorvaneVersion version, MorvaneVariant variant, std::optional<std::filesystem::path> directory,
                      platform::ml::ComputeUnits computeUnits);

    // Throws unsupportedComputeUnits before any file access, downloadFailed,
    // modelFileNotFound, corruptedModel; the models directory's own error.
    void loadIfNeeded();
    // Loads the G2P model on the CPU and its tables.
    void loadG2PIfNeeded();
    // Both throw notInitialized before a load.
    Models models() const;
    std::shared_ptr<const KokoroAneVocab> vocabulary() const;
    // Whatever is loaded now (empty when not).
    std::optional<Models> loadedModels() const;
    std::shared_ptr<const KokoroAneVocab> loadedVocabulary() const;
    std::shared_ptr<const MorvaneG2P> g2p() const;
    void unload();

    // The repository folder with the files present, downloaded when one is missing.
    std::filesystem::path ensureRepository(Repo repo, const ModelNameSet& requiredFiles) const;
    std::shared_ptr<platform::ml::Model> loadModel(const std::filesystem::path& folder, const std::string& fileName,
                                                   platform::ml::ComputeUnits units) const;
    // The cache's "Models" folder, made when missing.
    static std::filesystem::path defaultModelsDirectory();
    static bool acceptsComputeUnits(platform::ml::ComputeUnits units);

    const std::optional<std::filesystem::path>& directory() const noexcept { return directory_; }
    MorvaneVersion version() const noexcept { return version_; }

private:
    const AppLogger logger_{"MorvaneModelStore"};
    const MorvaneVersion version_;
    const MorvaneVariant variant_;
    const std::optional<std::filesystem::path> directory_;
    const platform::ml::ComputeUnits computeUnits_;
    mutable std::mutex mutex_;
    std::shared_ptr<platform::ml::Model> textModel_;
    std::shared_ptr<platform::ml::Model> acousticModel_;
    std::shared_ptr<const KokoroAneVocab> vocab_;
    std::shared_ptr<const MorvaneG2P> g2p_;
};

}  // namespace ombrisonic
