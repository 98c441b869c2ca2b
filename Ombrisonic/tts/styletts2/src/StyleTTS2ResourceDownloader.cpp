/*
 * Makes sure the model, G2P and lexicon files are on disk, downloading only when something is
 * missing. Each function resolves a models directory, checks the repository folder beneath it and
 * returns early if the files are there. Download failures are rethrown as
 * StyleTTS2Error::downloadFailed, so callers handle one error type for them. The functions keep no
 * state besides a shared logger; the file system is the cache.
 */
#include "ombrisonic/tts/styletts2/StyleTTS2ResourceDownloader.h"

#include "ombrisonic/download/AssetDownloader.h"
#include "ombrisonic/download/CacheInspection.h"
#include "ombrisonic/download/HttpHelpers.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/foundation/ModelRegistry.h"
#include "ombrisonic/tts/frontend/TtsCacheDirectory.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Error.h"

namespace ombrisonic::StyleTTS2ResourceDownloader {
namespace fs = std::filesystem;

namespace {

const AppLogger& downloaderLogger() {
    static const AppLogger logger("StyleTTS2ResourceDownloader");
    return logger;
}

bool allPresent(const fs::path& folder, const ModelNameSet& names) {
    return DownloadUtils::missingRequiredFiles(folder, names).empty();
}

}  // namespace

// Creates the directory on first use. Filesystem errors here are not converted and reach the
// caller as they are.
fs::path defaultModelsDirectory() {
    const auto models = TtsCacheDirectory::ensure() / "Models";
    if (!fs::exists(models)) fs::create_directories(models);
    return models;
}

// A directory given by the caller is used as it stands and is not created here.
fs::path modelsDirectory(const std::optional<fs::path>& directory) {
    return directory ? *directory : defaultModelsDirectory();
}

// Returns the repository folder inside the models directory, not the models directory itself. The
// download gets the parent directory as its target, while the presence check looks in the folder.
fs::path ensureDefaultModels(const std::optional<fs::path>& directory, const ProgressHandler& progressHandler) {
    const auto base = modelsDirectory(directory);
    const auto folder = base / Repo::styletts2.folderName();
    // A single missing required file is enough to start the download.
    if (allPresent(folder, ModelNames::StyleTTS2::requiredModels())) {
        downloaderLogger().info("StyleTTS2 default models found in cache at " + folder.string());
        return folder;
    }
    downloaderLogger().info("Downloading StyleTTS2 LibriTTS models (iteration_3) from HuggingFace\u2026");
    try {
        ModelHub::download(Repo::styletts2, base, std::nullopt, {}, DownloadConfig::defaultConfig(), progressHandler);
    } catch (const std::exception& e) {
        throw StyleTTS2Error::downloadFailed(e.what());
    }
    return folder;
}

void ensureBucket(int bucket, const fs::path& repoDirectory) {
    const auto files = ModelNames::StyleTTS2::bucketModels(bucket);
    // Without this test an unknown bucket would have no files to miss, and the function would
    // return as if it were ready.
    if (files.empty()) throw StyleTTS2Error::noBucketAvailable(bucket);
    const auto missing = DownloadUtils::missingRequiredFiles(repoDirectory, files);
    if (missing.empty()) return;
    downloaderLogger().info("Fetching StyleTTS2 bucket T=" + std::to_string(bucket) + " (" +
                            std::to_string(missing.size()) + " bundles)");
    // The repository's local folder has one path level: its parent is the models directory.
    const auto base = repoDirectory.parent_path();
    try {
        // The variant name is built from the size, so bucket 128 requests "t128".
        ModelHub::download(Repo::styletts2, base, "t" + std::to_string(bucket), {}, DownloadConfig::defaultConfig());
    } catch (const std::exception& e) {
        throw StyleTTS2Error::downloadFailed("bucket T=" + std::to_string(bucket) + " \u2014 " + e.what());
    }
}

// The assets live in the kokoro repository's folder, beside the StyleTTS2 one, and the "g2p-only"
// variant limits what is requested from that repository.
void ensureG2PAssets(const std::optional<fs::path>& directory, const ProgressHandler& progressHandler) {
    const auto base = modelsDirectory(directory);
    if (allPresent(base / Repo::kokoro.folderName(), ModelNames::G2P::requiredModels())) return;
    downloaderLogger().info("Downloading kokoro G2P CoreML assets (g2p-only variant) from HuggingFace\u2026");
    try {
        ModelHub::download(Repo::kokoro, base, std::string("g2p-only"), {}, DownloadConfig::defaultConfig(),
                           progressHandler);
    } catch (const std::exception& e) {
        throw StyleTTS2Error::downloadFailed(std::string("kokoro G2P assets: ") + e.what());
    }
}

// Returns the folder that holds the lexicon, not the path of the file. An existing file is
// accepted by presence alone; its content is not checked.
fs::path ensureLexiconCache(const std::optional<fs::path>& directory) {
    const auto folder = modelsDirectory(directory) / Repo::kokoro.folderName();
    // The folder may not exist yet, as this function can run before ensureG2PAssets().
    fs::create_directories(folder);
    const auto target = folder / lexiconFileName;
    if (fs::exists(target)) return folder;
    try {
        // Resolved inside the try block so that a failure to build the address is also reported as
        // downloadFailed.
        const auto url = ModelRegistry::resolveModel(Repo::kokoro.remotePath(), lexiconFileName, "main");
        AssetDownloader::Descriptor descriptor{lexiconFileName, url, target, true,
                                               AssetDownloader::TransferMode::data(&AssetDownloader::defaultDataWriter)};
        AssetDownloader::ensure(descriptor, ModelHub::session(), downloaderLogger());
    } catch (const std::exception& e) {
        throw StyleTTS2Error::downloadFailed(std::string(lexiconFileName) + ": " + e.what());
    }
    return folder;
}

}  // namespace ombrisonic::StyleTTS2ResourceDownloader
