/*
 * Makes sure that text-to-phoneme data files are on disk, downloading those that are absent, and
 * returns where they are. Files go either below a model's repository directory or into a shared
 * folder under the models base. Required assets let download errors propagate, while optional ones
 * log the problem and return nullopt so that the caller can go on without them. Presence is
 * checked file by file in most cases, so a repeated call after a partial failure resumes with what
 * is still absent.
 */
#include "ombrisonic/tts/kokoro/KokoroAneG2PAssets.h"

#include "KokoroDownloadLogger.h"
#include "ombrisonic/download/AssetDownloader.h"
#include "ombrisonic/download/CacheInspection.h"
#include "ombrisonic/download/HttpHelpers.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/foundation/ModelRegistry.h"
#include "ombrisonic/g2p/japanese/JapaneseMecabDictionary.h"
#include "ombrisonic/tts/kokoro/KokoroAneConstants.h"
#include "ombrisonic/tts/kokoro/KokoroAneResourceDownloader.h"

namespace ombrisonic::KokoroAneResourceDownloader {
namespace fs = std::filesystem;

namespace {

namespace K = KokoroAneConstants;

std::string g2pRemoteURL(const std::string& remotePath) {
    return ModelRegistry::resolveModel(std::string(K::g2pRemoteRepo), remotePath, "main");
}

// Fetches in memory, writes atomically, logs the size. Throws on any failure.
void directFetch(const std::string& remotePath, const std::string& description, const fs::path& destination) {
    // The whole body is held in memory before the destination is touched, so a failed fetch leaves
    // no partial file there.
    const auto body = AssetDownloader::fetchData(g2pRemoteURL(remotePath), description, ModelHub::session(),
                                                 downloaderLogger());
    AssetDownloader::defaultDataWriter(body, destination);
    downloaderLogger().info("Cached " + destination.filename().string() + " (" + std::to_string(body.size() / 1024) +
                            " KB)");
}

// Uses the non-throwing overload: a path that cannot be inspected counts as absent, which leads to
// a download attempt rather than an exception.
bool fileExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

fs::path sharedFolder(const std::optional<fs::path>& directory) {
    return modelsBase(directory) / Repo::kokoro.folderName();
}

// Existence is the only test for a cached file; its content is not examined here. The folder is
// created first, because the descriptor's target lies inside it.
fs::path ensureSharedFile(const std::string& fileName, const std::optional<fs::path>& directory) {
    const auto folder = sharedFolder(directory);
    fs::create_directories(folder);
    const auto target = folder / fileName;
    if (fileExists(target)) return target;
    AssetDownloader::Descriptor descriptor{
        fileName, ModelRegistry::resolveModel(Repo::kokoro.remotePath(), fileName, "main"), target, true,
        AssetDownloader::TransferMode::data(&AssetDownloader::defaultDataWriter)};
    return AssetDownloader::ensure(descriptor, ModelHub::session(), downloaderLogger());
}

}  // namespace

// Both dictionaries are required, so the first failed fetch throws out of the loop. Files stored
// before that stay and are skipped on the next call. The progress handler is accepted but not
// called.
fs::path ensureMandarinG2P(const fs::path& repoDirectory, const ProgressHandler&) {
    const auto folder = repoDirectory / K::g2pSubdir;
    fs::create_directories(folder);
    for (const auto name : {K::g2pPinyinPhrasesFile, K::g2pPinyinSingleFile}) {
        const std::string file(name);
        if (fileExists(folder / file)) continue;
        downloaderLogger().info("Downloading Mandarin G2P asset '" + file + "' from " + std::string(K::g2pRemoteRepo) +
                                "/" + std::string(K::g2pRemoteSubdir) + "/...");
        directFetch(std::string(K::g2pRemoteSubdir) + "/" + file, "Mandarin G2P asset " + file, folder / file);
    }
    return folder;
}

// Unlike the Mandarin files, cached ones must also pass the dictionary's own validation. One that
// fails is deleted and fetched again in the same pass.
fs::path ensureJapaneseG2P(const fs::path& repoDirectory) {
    const auto folder = repoDirectory / K::g2pSubdir;
    fs::create_directories(folder);
    for (const auto name : K::japaneseG2PFiles) {
        const std::string file(name);
        const auto target = folder / file;
        if (fileExists(target)) {
            try {
                JapaneseMecabDictionary::validateAssetFile(file, target);
                // Reached only when validation did not throw; a rejected file falls through to the
                // download below.
                continue;
            } catch (const std::exception& e) {
                downloaderLogger().warning("Cached Japanese G2P asset '" + file + "' rejected (" + e.what() +
                                           "); re-downloading");
                std::error_code ec;
                // The error_code overload keeps a failed removal from throwing out of the handler.
                fs::remove(target, ec);
            }
        }
        downloaderLogger().info("Downloading Japanese G2P asset '" + file + "' from " + std::string(K::g2pRemoteRepo) +
                                "/" + std::string(K::japaneseG2PRemoteSubdir) + "/...");
        // Transferred as a file and moved into place, whereas the Mandarin assets are buffered in
        // memory by directFetch().
        AssetDownloader::Descriptor descriptor{
            "Japanese G2P asset " + file, g2pRemoteURL(std::string(K::japaneseG2PRemoteSubdir) + "/" + file), target,
            true, AssetDownloader::TransferMode::file(&AssetDownloader::defaultFileMover)};
        AssetDownloader::ensure(descriptor, ModelHub::session(), downloaderLogger());
    }
    return folder;
}

// Treats the three model files as a unit: the folder is returned only when all are present, and
// one failure gives nullopt. Files fetched before the failure remain for the next attempt.
std::optional<fs::path> ensureMandarinJiebaHmm(const fs::path& repoDirectory) {
    const auto folder = repoDirectory / K::g2pSubdir;
    try {
        fs::create_directories(folder);
    } catch (const std::exception& e) {
        downloaderLogger().warning(std::string("Could not create jieba HMM cache dir: ") + e.what());
        return std::nullopt;
    }
    for (const auto name : {K::jiebaHmmStartFile, K::jiebaHmmTransFile, K::jiebaHmmEmitFile}) {
        const std::string file(name);
        if (fileExists(folder / file)) continue;
        downloaderLogger().info("Downloading jieba HMM asset '" + file + "' from " + std::string(K::g2pRemoteRepo) +
                                "/" + std::string(K::g2pRemoteSubdir) + "/...");
        try {
            directFetch(std::string(K::g2pRemoteSubdir) + "/" + file, "jieba HMM asset " + file, folder / file);
        } catch (const std::exception& e) {
            downloaderLogger().warning("Jieba HMM asset '" + file + "' unavailable (" + e.what() +
                                       "); HMM segmentation disabled.");
            return std::nullopt;
        }
    }
    return folder;
}

// Optional in the same way as the HMM files, but the model bundle is only looked for and not
// downloaded. It must already be in the folder for a non-empty result.
std::optional<fs::path> ensureMandarinG2pw(const fs::path& repoDirectory) {
    const auto folder = repoDirectory / K::g2pwSubdir;
    try {
        fs::create_directories(folder);
    } catch (const std::exception& e) {
        downloaderLogger().info(std::string("g2pW assets unavailable (could not create cache dir: ") + e.what() + ")");
        return std::nullopt;
    }
    for (const auto name : {K::g2pwVocabFile, K::g2pwPolyphonicCharsFile}) {
        const std::string file(name);
        if (fileExists(folder / file)) continue;
        try {
            directFetch(std::string(K::g2pwRemoteSubdir) + "/" + file, "Mandarin g2pW asset " + file, folder / file);
        } catch (const std::exception& e) {
            downloaderLogger().info("g2pW asset '" + file + "' unavailable (" + e.what() +
                                    ") \u2014 Mandarin G2P will run dict-only");
            return std::nullopt;
        }
    }
    // Checked after the two data files, so those are cached even when the bundle is absent.
    const auto bundle = folder / K::g2pwModelBundle;
    if (!fileExists(bundle)) {
        downloaderLogger().info("g2pW CoreML bundle missing at " + bundle.string() +
                                " \u2014 Mandarin G2P will run dict-only");
        return std::nullopt;
    }
    return folder;
}

// Lets download errors reach the caller, in contrast to ensureEnglishLexicon(), which turns them
// into nullopt.
fs::path ensureLexiconCache(const std::string& fileName, const std::optional<fs::path>& directory) {
    return ensureSharedFile(fileName, directory);
}

// Selects the British or American cache file. A failure is logged as a warning and gives nullopt,
// since the caller can still fall back on the G2P model.
std::optional<fs::path> ensureEnglishLexicon(const std::optional<fs::path>& directory, bool british) {
    try {
        return ensureSharedFile(british ? "gb_lexicon_cache.json" : "us_lexicon_cache.json", directory);
    } catch (const std::exception& e) {
        downloaderLogger().warning(std::string("English lexicon cache unavailable (") + e.what() +
                                   ") \u2014 falling back to BART G2P only");
        return std::nullopt;
    }
}

void ensureG2PAssets(const std::optional<fs::path>& directory, const ProgressHandler& progress) {
    const auto base = modelsBase(directory);
    const auto folder = base / Repo::kokoro.folderName();
    // Returns before any network use when nothing is missing. If even one file is missing, the
    // whole group is requested again from the hub.
    if (DownloadUtils::missingRequiredFiles(folder, ModelNames::G2P::requiredModels()).empty()) return;
    downloaderLogger().info("Downloading shared kokoro G2P assets from HuggingFace...");
    // The download receives the base directory, while the check above looks in the repository
    // folder beneath it.
    ModelHub::download(Repo::kokoro, base, std::string("g2p-only"), {}, DownloadConfig::defaultConfig(), progress);
}

void ensureMultilingualG2PAssets(const std::optional<fs::path>& directory, const ProgressHandler&) {
    const auto folder = sharedFolder(directory);
    fs::create_directories(folder);
    // A model is its one ONNX file, fetched whole into a temporary file and moved in place.
    for (const auto& package : ModelNames::MultilingualG2P::requiredModels()) {
        // Each package is tested separately, so only the missing ones are fetched. A failed
        // download throws and leaves the later packages untried.
        if (DownloadUtils::missingRequiredFiles(folder, {package}).empty()) continue;
        downloaderLogger().info("Downloading " + package + " from HuggingFace...");
        AssetDownloader::Descriptor descriptor{
            package, ModelRegistry::resolveModel(Repo::kokoro.remotePath(), package, "main"), folder / package, false,
            AssetDownloader::TransferMode::file(&AssetDownloader::defaultFileMover)};
        AssetDownloader::ensure(descriptor, ModelHub::session(), downloaderLogger());
    }
}

}  // namespace ombrisonic::KokoroAneResourceDownloader
