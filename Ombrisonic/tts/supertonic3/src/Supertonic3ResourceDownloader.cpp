/*
 * Finds the model and voice files on disk and downloads them when they are not there. Both paths
 * start from the caller's directory or the default models directory, add the repository folder and
 * check the cache before using the network. Download exceptions are rethrown as downloadFailed,
 * and the returned path is what the loading code opens.
 */
#include "ombrisonic/tts/supertonic3/Supertonic3ResourceDownloader.h"

#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/foundation/Repo.h"
#include "ombrisonic/tts/frontend/TtsCacheDirectory.h"

namespace ombrisonic {
namespace fs = std::filesystem;

namespace {

// A function-local static is built on first use, and C++ makes that construction thread-safe, so
// no order of static initialization matters.
const AppLogger& supertonic3DownloaderLogger() {
    static const AppLogger logger("Supertonic3ResourceDownloader");
    return logger;
}

fs::path supertonic3ModelsBase(const std::optional<fs::path>& directory) {
    return directory ? *directory : Supertonic3ResourceDownloader::modelsDirectory();
}

}  // namespace

fs::path Supertonic3ResourceDownloader::modelsDirectory() {
    const auto models = TtsCacheDirectory::ensure() / "Models";
    if (!fs::exists(models)) fs::create_directories(models);
    return models;
}

// The cache counts as complete only if every file required for this variant exists; one missing
// name starts the download. Only existence is tested, so a damaged file shows up later, when it is
// loaded.
fs::path Supertonic3ResourceDownloader::ensureModels(const std::optional<fs::path>& directory,
                                                     const std::optional<std::string>& veVariant,
                                                     const ProgressHandler& progressHandler) {
    const auto base = supertonic3ModelsBase(directory);
    const auto folder = base / Repo::supertonic3.folderName();
    // The view points into the caller's string, which outlives this call, so no copy is needed.
    const auto wanted = ModelNames::Supertonic3::requiredFiles(
        veVariant ? std::optional<std::string_view>(*veVariant) : std::nullopt);
    bool complete = true;
    for (const auto& name : wanted) {
        std::error_code ec;
        if (!fs::exists(folder / name, ec)) {
            complete = false;
            break;
        }
    }
    if (complete) {
        supertonic3DownloaderLogger().info("Supertonic-3 assets found in cache at " + folder.string());
        return folder;
    }
    supertonic3DownloaderLogger().info("Downloading Supertonic-3 CoreML assets from HuggingFace\u2026");
    try {
        // This form receives the base directory, while the voice download below passes the
        // repository folder itself. Swapping the two would put files where the cache checks do not
        // look.
        ModelHub::download(Repo::supertonic3, base, veVariant, {}, DownloadConfig::defaultConfig(), progressHandler);
    } catch (const std::exception& e) {
        throw Supertonic3Error::downloadFailed(e.what());
    }
    return folder;
}

// Fetches a single voice on demand, separately from the models, and returns its path. A file
// already in the cache is returned without contacting the network.
fs::path Supertonic3ResourceDownloader::downloadVoiceStyle(Supertonic3Voice voice,
                                                           const std::optional<fs::path>& directory,
                                                           const ProgressHandler& progressHandler) {
    const auto base = supertonic3ModelsBase(directory);
    const auto relative = Supertonic3Voices::fileName(voice);
    const auto folder = base / Repo::supertonic3.folderName();
    const auto file = folder / relative;
    const auto raw = Supertonic3Voices::rawValue(voice);
    std::error_code ec;
    if (fs::exists(file, ec)) {
        supertonic3DownloaderLogger().info("Supertonic-3 voice " + raw + " found in cache");
        return file;
    }
    supertonic3DownloaderLogger().info("Downloading Supertonic-3 voice " + raw + " from HuggingFace\u2026");
    // The last argument is a predicate that is true for every path except the wanted voice. It
    // captures the name by value, so it does not depend on this function's local.
    try {
        // The subfolder form writes each file at <to>/<repository path>.
        ModelHub::download(Repo::supertonic3, "voice_styles", folder, DownloadConfig::defaultConfig(), progressHandler,
                           [relative](const std::string& path) { return path != relative; });
    } catch (const std::exception& e) {
        throw Supertonic3Error::downloadFailed("voice " + raw + ": " + e.what());
    }
    // A download can return normally without having written this file, so its presence is checked
    // before the path is handed out.
    if (!fs::exists(file, ec)) throw Supertonic3Error::downloadFailed("voice " + raw + " missing after download");
    return file;
}

// A cached voice is still read and parsed on each call; only the download is saved.
Supertonic3VoiceStyle Supertonic3ResourceDownloader::loadVoiceStyle(Supertonic3Voice voice,
                                                                    const std::optional<fs::path>& directory,
                                                                    const ProgressHandler& progressHandler) {
    return Supertonic3VoiceStyle::load(downloadVoiceStyle(voice, directory, progressHandler));
}

}  // namespace ombrisonic
