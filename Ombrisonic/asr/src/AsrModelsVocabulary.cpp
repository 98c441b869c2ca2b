/*
 * Reads the token vocabulary from JSON and fetches the file when a download has left it missing.
 * load goes through loadVocabulary, which finds the version's folder and hands over to
 * parseVocabulary; loadLocal calls parseVocabulary directly. ensureVocabulary belongs to the
 * download path and does not parse what it stores.
 */
#include "AsrModelPaths.h"
#include "FileBytes.h"
#include "VocabularyJson.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/download/StreamingDownload.h"
#include "ombrisonic/foundation/ModelRegistry.h"

#include <nlohmann/json.hpp>

namespace ombrisonic {

namespace fs = std::filesystem;

// An absent file gives modelNotFound; unreadable content, invalid JSON and an unexpected structure
// give loadingFailed.
AsrVocabulary AsrModels::parseVocabulary(const fs::path& file) {
    const auto& log = logger();
    if (!asrpaths::itemExists(file)) {
        log.warning("Vocabulary file not found at " + file.string() +
                    ". Please ensure the vocab file is downloaded with the models.");
        throw AsrModelsError::modelNotFound(file.filename().string(), file);
    }
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(filebytes::readAll(file));
    } catch (const std::exception& error) {
        // The underlying cause goes to the log only; the exception below carries a fixed text.
        log.error("Failed to load or parse vocabulary file at " + file.string() + ": " + error.what());
        throw AsrModelsError::loadingFailed("Vocabulary parsing failed");
    }
    auto vocabulary = vocabularyjson::fromJson(json);
    if (!vocabulary) throw AsrModelsError::loadingFailed("Vocabulary file has unexpected format");
    log.info("Loaded vocabulary with " + std::to_string(vocabulary->size()) + " tokens from " + file.string());
    // The explicit move is needed: *vocabulary is not a plain local variable, so returning it
    // without std::move would copy the whole table.
    return std::move(*vocabulary);
}

AsrVocabulary AsrModels::loadVocabulary(const fs::path& folder, AsrModelVersion version) {
    return parseVocabulary(asrpaths::modelsRoot(folder) / version.repo().folderName() /
                           vocabularyFileName(version));
}

void AsrModels::ensureVocabulary(AsrModelVersion version, ParakeetEncoderPrecision, const fs::path& folder,
                                 std::stop_token stop) {
    const std::string fileName = vocabularyFileName(version);
    const fs::path file = folder / fileName;
    // Presence is enough; neither content nor revision is checked here.
    if (asrpaths::itemExists(file)) return;
    const auto& log = logger();
    log.info("Vocabulary " + fileName + " missing after model download; fetching directly");
    const Repo repo = version.repo();
    // The vocabulary sits at the repository's top level, never in its subfolder.
    const std::string revision = DownloadUtils::wantedRevision(repo);
    const std::string url = ModelRegistry::resolveModel(repo.remotePath(), fileName, revision);
    // The whole file is in memory before anything is written. A failed fetch throws first and
    // leaves no partial file that the existence check above would accept next time.
    const std::string bytes = ModelHub::fetchFile(url, fileName, 4, 1.0, std::move(stop));
    fs::create_directories(file.parent_path());
    DownloadUtils::writeFileAtomically(file, bytes);
    // Integer division rounds down, so 2047 bytes are logged as 1 KB.
    log.info("Downloaded vocabulary " + fileName + " (" + std::to_string(bytes.size() / 1024) + " KB)");
}

}  // namespace ombrisonic
