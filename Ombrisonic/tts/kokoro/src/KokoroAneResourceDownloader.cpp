/*
 * Makes sure the model files and voice packs of a variant are on disk, and returns their paths.
 * ensureModels first lets an older cache migrate, then checks for the needed files and downloads
 * only if some are missing. ensureVoicePack works inside the repository directory it is given: it
 * looks for a cached pack, then fetches the binary one, and for some variants falls back to
 * converting a JSON pack. Fetch failures in the voice path are turned into empty results, so the
 * caller gets a single "voice not found" error at the end.
 */
#include "ombrisonic/tts/kokoro/KokoroAneResourceDownloader.h"

#include "KokoroDownloadLogger.h"
#include "KokoroText.h"
#include "ombrisonic/download/AssetDownloader.h"
#include "ombrisonic/download/CacheInspection.h"
#include "ombrisonic/download/HttpHelpers.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/ModelNames.h"
#include "ombrisonic/foundation/ModelRegistry.h"
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/frontend/TtsCacheDirectory.h"
#include "ombrisonic/tts/kokoro/KokoroAneModelCacheMigration.h"
#include "ombrisonic/tts/kokoro/KokoroAneVoicePack.h"

#include <unicode/uchar.h>

namespace ombrisonic::KokoroAneResourceDownloader {
namespace fs = std::filesystem;

namespace {

// Names the upstream model conversion in the cache lines.
constexpr const char* kokoroAttribution = "[kokoro-82m-coreml] ";

// Accepts letters and numbers of any script, not just ASCII. Dots, slashes, hyphens and spaces
// fail the test.
bool isVoiceNameScalar(char32_t c) {
    const auto cp = static_cast<UChar32>(c);
    return c == U'_' || u_isUAlphabetic(cp) ||
           u_getIntPropertyValue(cp, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::vector<std::string> voiceList(KokoroAneVariant variant) {
    const auto& known = variant.knownVoices();
    return {known.begin(), known.end()};
}

// The body of a 2xx answer, or nothing for any other outcome (the error is dropped on purpose).
std::optional<std::string> fetchQuietly(Repo repo, const std::string& remotePath, const std::string& description) {
    try {
        const auto url = ModelRegistry::resolveModel(repo.remotePath(), remotePath, "main");
        return AssetDownloader::fetchData(url, description, ModelHub::session(), downloaderLogger());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

const AppLogger& downloaderLogger() {
    // Built on the first call and kept for the life of the program, so returning a reference is
    // fine.
    static const AppLogger logger("KokoroAneResourceDownloader");
    return logger;
}

fs::path modelsBase(const std::optional<fs::path>& directory) {
    // A caller's directory is used exactly as given; the models subdirectory is added only under
    // the default cache.
    if (directory) return *directory;
    return TtsCacheDirectory::ensure() / modelsSubdirectory;
}

fs::path repoDirectory(KokoroAneVariant variant, const std::optional<fs::path>& directory) {
    return modelsBase(directory) / variant.repo().folderName();
}

std::set<std::string> requiredFiles(KokoroAneVariant variant) {
    return ModelNames::requiredModelNames(variant.repo());
}

// Files in additionalModelNames count as required too: a cache that holds the standard set but
// lacks one of them still triggers a download.
fs::path ensureModels(KokoroAneVariant variant, const std::optional<fs::path>& directory,
                      const std::set<std::string>& additionalModelNames, const ProgressHandler& progress) {
    const auto base = modelsBase(directory);
    const Repo repo = variant.repo();
    const auto repoDir = base / repo.folderName();
    auto checkSet = requiredFiles(variant);
    checkSet.insert(additionalModelNames.begin(), additionalModelNames.end());

    // Must come before the cache check, so that the check sees the directory as migration leaves
    // it.
    KokoroAneModelCacheMigrationCoordinator::shared().migrateIfNeeded(repo, base, repoDir, progress);

    // The parenthesis stays open here because both log messages close it.
    const auto label = std::string(kokoroAttribution) + "Kokoro models (" + std::string(variant.rawValue());
    if (DownloadUtils::missingRequiredFiles(repoDir, checkSet).empty()) {
        downloaderLogger().info(label + ") found in cache at " + repoDir.string());
        return repoDir;
    }
    downloaderLogger().info("Downloading " + label + ") from HuggingFace...");
    ModelHub::download(repo, base, std::nullopt, additionalModelNames, DownloadConfig::defaultConfig(), progress);
    return repoDir;
}

// Drops unwanted characters instead of rejecting the name, so "af_heart.bin" becomes
// "af_heartbin". The result can be empty, which ensureVoicePack treats as an error.
std::string cleanVoiceName(const std::string& voice) {
    std::string cleaned;
    for (const auto& scalar : kokoro_text::scalars(voice)) {
        if (isVoiceNameScalar(scalar.value)) cleaned += scalar.utf8;
    }
    return cleaned;
}

fs::path ensureVoicePack(const std::string& voice, const fs::path& repoDir, KokoroAneVariant variant) {
    const std::string cleaned = cleanVoiceName(voice);
    if (cleaned.empty()) throw KokoroAneError::downloadFailed("Invalid voice name: " + voice);
    const std::string fileName = cleaned + ".bin";
    const std::string relative = variant.useVoicesSubdir() ? "voices/" + fileName : fileName;
    const fs::path target = repoDir / relative;
    // With an error code, exists doesn't throw; a failed lookup counts as absent and leads to a
    // download.
    std::error_code ec;
    if (fs::exists(target, ec)) return target;
    // Both write paths below need the parent directory, which for variants with a voices
    // subdirectory may not exist yet.
    fs::create_directories(target.parent_path());

    const auto& logger = downloaderLogger();
    const std::string variantName(variant.rawValue());
    logger.info("Downloading voice pack '" + cleaned + "' (" + variantName + ") from HuggingFace...");

    const auto subPath = variant.repo().subPath().value_or("");
    const auto table = fetchQuietly(variant.repo(), subPath + "/" + relative, cleaned + " voice pack");
    // Only a body of exactly the expected size is written. A truncated answer would otherwise stay
    // in the cache and be returned by every later call.
    if (table && table->size() == KokoroAneVoicePack::fileByteCount) {
        AssetDownloader::defaultDataWriter(*table, target);
        logger.info("Downloaded voice pack '" + cleaned + "' (" + std::to_string(table->size() / 1024) + " KB)");
        return target;
    }
    // Variants with a voices subdirectory skip the JSON fallback. The JSON path starts at the
    // repository root, without the variant's subpath.
    if (!variant.useVoicesSubdir()) {
        const auto json = fetchQuietly(variant.repo(), "voices/" + cleaned + ".json", cleaned + " voice pack (json)");
        std::optional<KokoroAneVoicePack> pack;
        if (json) {
            try {
                // JSON that can't be parsed is handled like a pack that wasn't found.
                pack = KokoroAneVoicePack::loadJSON(*json);
            } catch (const std::exception&) {
                pack.reset();
            }
        }
        if (pack) {
            const auto bytes = pack->binaryData();
            // Stored under the same name as a downloaded binary, so the next call finds it without
            // converting again.
            AssetDownloader::defaultDataWriter(std::string(bytes.begin(), bytes.end()), target);
            logger.info("Converted voice pack '" + cleaned + "' from voices/" + cleaned + ".json (" +
                        std::to_string(json->size() / 1024) + " KB \u2192 510 KB)");
            return target;
        }
    }
    // Reports the name as the caller wrote it, not the cleaned one, along with the voices known
    // for the variant.
    throw KokoroAneError::voiceNotFound(voice, variantName, voiceList(variant));
}

}  // namespace ombrisonic::KokoroAneResourceDownloader
