/*
 * Finds or downloads a variant's model files and hands out loaded models. loadIfNeeded() must run
 * first: it records the folder that synthesizer() later loads buckets from, and loads the encoder.
 * State is read and written in short locked blocks with the slow work between them, and models are
 * returned as shared pointers, so a caller can keep using one after unload().
 */
#include "ombrisonic/tts/cobrant/CobrantModelStore.h"

#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/tts/frontend/TtsCacheDirectory.h"
#include "platform/ml/Model.h"

namespace ombrisonic {
namespace fs = std::filesystem;

namespace {

// Built on first use, for the free function below, which has no store whose logger it could use.
const AppLogger& cobrantDownloaderLogger() {
    static const AppLogger logger("CobrantResourceDownloader");
    return logger;
}

}  // namespace

fs::path CobrantResourceDownloader::ensureModels(CobrantVariant variant, const std::optional<fs::path>& directory,
                                                 const ProgressHandler& progressHandler) {
    fs::path base;
    if (directory) {
        base = *directory;
    } else {
        base = TtsCacheDirectory::ensure() / "Models";
        if (!fs::exists(base)) fs::create_directories(base);
    }
    const auto repo = CobrantVariants::repo(variant);
    const auto folder = base / repo.folderName();
    const auto raw = CobrantVariants::rawValue(variant);
    bool complete = true;
    for (const auto& name : ModelNames::Cobrant::requiredModels()) {
        // With an error code, exists() does not throw; a path that cannot be checked counts as
        // missing and leads to a download.
        std::error_code ec;
        if (!fs::exists(folder / name, ec)) complete = false;
    }
    // Only presence is tested here. A damaged file shows up later, when loadModel() throws
    // corruptedModel.
    if (complete) {
        cobrantDownloaderLogger().info("Cobrant " + raw + " models found in cache at " + folder.string());
        return folder;
    }
    cobrantDownloaderLogger().info("Downloading Cobrant " + raw + " CoreML models from HuggingFace\u2026");
    try {
        ModelHub::download(repo, base, std::nullopt, {}, DownloadConfig::defaultConfig(), progressHandler);
    } catch (const std::exception& e) {
        throw CobrantError::downloadFailed(e.what());
    }
    return folder;
}

CobrantModelStore::CobrantModelStore(CobrantVariant variant, std::optional<fs::path> directory,
                                     platform::ml::ComputeUnits computeUnits)
    : variant_(variant), directory_(std::move(directory)), computeUnits_(computeUnits) {}

// Changes no member, so callers run it without holding mutex_.
std::shared_ptr<platform::ml::Model> CobrantModelStore::loadModel(const fs::path& folder,
                                                                  const std::string& name) const {
    const auto path = folder / name;
    std::error_code ec;
    // Checked before loading so that a missing file is told apart from one that fails to load.
    if (!fs::exists(path, ec)) throw CobrantError::modelFileNotFound(name);
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits_;
    try {
        return platform::ml::Model::load(path, configuration);
    } catch (const std::exception& e) {
        throw CobrantError::corruptedModel(name, e.what());
    }
}

void CobrantModelStore::loadIfNeeded() {
    {
        std::lock_guard lock(mutex_);
        if (encoderModel_) return;
    }
    const auto folder = CobrantResourceDownloader::ensureModels(variant_, directory_);
    {
        std::lock_guard lock(mutex_);
        // Stored before the encoder loads; synthesizer() needs this path to find its bucket files.
        repoDirectory_ = folder;
    }
    auto encoder = loadModel(folder, ModelNames::Cobrant::encoderFile);
    {
        std::lock_guard lock(mutex_);
        encoderModel_ = std::move(encoder);
    }
    logger_.info("Cobrant " + CobrantVariants::rawValue(variant_) + " encoder loaded from " + folder.string());
}

std::shared_ptr<platform::ml::Model> CobrantModelStore::encoder() const {
    std::lock_guard lock(mutex_);
    if (!encoderModel_) throw CobrantError::notInitialized();
    return encoderModel_;
}

int CobrantModelStore::bucketFor(int frames) {
    // Relies on frameBuckets being in ascending order, so the first fit is the smallest: 300
    // frames give 384, and 1025 give 2048.
    for (const int bucket : CobrantConstants::frameBuckets) {
        if (bucket >= frames) return bucket;
    }
    throw CobrantError::durationOverflow(frames, CobrantConstants::maxFrames);
}

CobrantModelStore::Synthesizer CobrantModelStore::synthesizer(int frames) {
    const int bucket = bucketFor(frames);
    // Taken before mutex_, and that order must hold wherever both are needed. A second caller for
    // the same bucket waits here, then finds the model in the map. An overflow has already thrown
    // above, without waiting.
    std::lock_guard loading(bucketLoadMutex_);
    fs::path folder;
    {
        std::lock_guard lock(mutex_);
        if (const auto it = bucketModels_.find(bucket); it != bucketModels_.end()) return {it->second, bucket};
        if (!repoDirectory_) throw CobrantError::notInitialized();
        folder = *repoDirectory_;
    }
    // Loaded with mutex_ released, so encoder() is not blocked during a slow load.
    auto model = loadModel(folder, ModelNames::Cobrant::synthesizerFile(bucket));
    {
        std::lock_guard lock(mutex_);
        bucketModels_[bucket] = model;
    }
    logger_.info("Cobrant " + CobrantVariants::rawValue(variant_) + " synthesizer bucket f" + std::to_string(bucket) +
                 " loaded");
    return {std::move(model), bucket};
}

// Drops the store's own references; a prediction holding its copy can finish. The next encoder()
// call throws notInitialized.
void CobrantModelStore::unload() {
    std::lock_guard lock(mutex_);
    encoderModel_.reset();
    bucketModels_.clear();
}

}  // namespace ombrisonic
