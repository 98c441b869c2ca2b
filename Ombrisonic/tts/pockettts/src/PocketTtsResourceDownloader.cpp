/*
 * Puts PocketTTS model packs, Mimi encoders and voice files on disk, with the disk itself as the
 * record of what is already there. ensureModels resolves a pack folder, accepts it if the required
 * models are present, and otherwise downloads the language folder through a filter that drops
 * unneeded files. Small constant files go through downloaderFetch instead of the hub download.
 * Missing models raise errors, while missing voice-cloning extras are logged and tolerated.
 * ensureVoice expects the pack folder that ensureModels returns, so ensureModels comes first.
 */
#include "ombrisonic/tts/pockettts/PocketTtsResourceDownloader.h"

#include "ombrisonic/download/AssetDownloader.h"
#include "ombrisonic/download/CacheInspection.h"
#include "ombrisonic/download/ErrorClassification.h"
#include "ombrisonic/download/HttpHelpers.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/ModelNames.h"
#include "ombrisonic/foundation/ModelRegistry.h"
#include "ombrisonic/tts/frontend/TtsCacheDirectory.h"
#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"

namespace ombrisonic::PocketTtsResourceDownloader {

namespace fs = std::filesystem;

namespace {

// The logger is built on the first call and shared afterwards; C++ makes that first construction
// thread-safe.
const AppLogger& downloaderLog() {
    static const AppLogger logger("PocketTtsResourceDownloader");
    return logger;
}

// Cuts at the first dot, so "flowlm_step.onnx" and "flowlm_step.F.onnx" both give "flowlm_step". A
// name without a dot comes back whole, because substr accepts npos as a length.
std::string downloaderModelName(const std::string& file) { return file.substr(0, file.find('.')); }

// The size must exceed 5, so a bare ".onnx" with no model name in front does not count. The
// comparison is case-sensitive.
bool downloaderIsModelFile(const std::string& name) {
    return name.size() > 5 && name.compare(name.size() - 5, 5, ".onnx") == 0;
}

// A model is present as "Name.onnx" or as any function file "Name.F.onnx".
bool downloaderHas(const fs::path& pack, const std::string& name) {
    // The error_code overloads turn a missing pack folder into "not present": exists gives false
    // and the directory range is empty, so a first run does not throw here.
    std::error_code error;
    if (fs::exists(pack / name, error)) return true;
    // Names that are not models have no function files, so for them the exact path above is the
    // whole test.
    if (!downloaderIsModelFile(name)) return false;
    const auto model = downloaderModelName(name);
    for (const auto& entry : fs::directory_iterator(pack, error)) {
        const auto file = entry.path().filename().string();
        if (downloaderIsModelFile(file) && downloaderModelName(file) == model) return true;
    }
    return false;
}

// Decides whether ensureModels fetches the speaker projection and the reprojection matrix. The
// five listed languages go without; a language added to the enum later lands in default and
// triggers the fetches until it is listed.
bool downloaderTakesProjections(PocketTtsLanguage language) {
    switch (language) {
        case PocketTtsLanguage::english2026Apr:
        case PocketTtsLanguage::german:
        case PocketTtsLanguage::italian:
        case PocketTtsLanguage::portuguese:
        case PocketTtsLanguage::spanish: return false;
        default: return true;
    }
}

// One GET of a repository file, written atomically after a 2xx answer.
std::size_t downloaderFetch(const std::string& remotePath, const std::string& description, const fs::path& target,
                            bool createFolder) {
    // With createFolder false nothing here makes the parent folder. The constants callers pass
    // true because an older cached pack may lack constants_bin.
    if (createFolder) fs::create_directories(target.parent_path());
    const auto url = ModelRegistry::resolveModel(Repo::pocketTts.remotePath(), remotePath, "main");
    // The whole file is held in memory before it is written. A failed request throws before the
    // writer runs, so the target stays absent and a later call tries again.
    const auto bytes = AssetDownloader::fetchData(url, description, ModelHub::session(), downloaderLog());
    AssetDownloader::defaultDataWriter(bytes, target);
    return bytes.size();
}

std::string downloaderDescribe(const std::exception& error) { return error.what(); }

// Lets exceptions escape, unlike the two helpers below, so that ensureModels can log what the
// missing file means for cloned voices. An existing file is kept as it is, whatever its content.
void downloaderBackfillBos(PocketTtsLanguage language, const fs::path& pack) {
    const auto target = pack / "constants_bin" / "bos_before_voice.bin";
    if (fs::exists(target)) return;
    const std::string raw(rawValue(language));
    downloaderLog().info("Backfilling bos_before_voice.bin for cached " + raw + " pack...");
    const auto bytes = downloaderFetch(repoSubdirectory(language) + "/constants_bin/bos_before_voice.bin",
                                       "bos_before_voice.bin (" + raw + ")", target, true);
    downloaderLog().info("Wrote bos_before_voice.bin (" + std::to_string(bytes) + " bytes)");
}

// Any exception during the fetch, a network failure included, is treated as the pack having no
// such file and is logged at debug level. Since nothing is written then, the next ensureModels
// call on a cached pack asks again.
void downloaderBackfillProjection(PocketTtsLanguage language, const fs::path& pack) {
    const auto target = pack / "constants_bin" / "speaker_proj_weight.bin";
    if (fs::exists(target)) return;
    const std::string raw(rawValue(language));
    try {
        const auto bytes = downloaderFetch(repoSubdirectory(language) + "/constants_bin/speaker_proj_weight.bin",
                                           "speaker_proj_weight.bin (" + raw + ")", target, true);
        downloaderLog().info("Backfilled speaker_proj_weight.bin for " + raw + " (" + std::to_string(bytes) + " bytes)");
    } catch (const std::exception& error) {
        downloaderLog().debug("No speaker_proj_weight.bin for " + raw + " (" + downloaderDescribe(error) +
                              "); voice cloning there is unaffected or unsupported.");
    }
}

void downloaderEnsureRecoverPinv(const fs::path& repository) {
    // The target sits in the repository folder and not in a pack, so one copy serves the languages
    // that need it.
    const auto target = repository / "encoder_recover_pinv.bin";
    if (fs::exists(target)) return;
    // A failure must not fail ensureModels, because the models themselves are already usable. It
    // is therefore logged as a warning and retried on the next call.
    try {
        downloaderLog().info("Fetching encoder_recover_pinv.bin (voice-clone reprojection)...");
        const auto bytes = downloaderFetch("encoder_recover_pinv.bin", "encoder_recover_pinv.bin", target, true);
        downloaderLog().info("Wrote encoder_recover_pinv.bin (" + std::to_string(bytes) + " bytes)");
    } catch (const std::exception& error) {
        downloaderLog().warning("Failed to fetch encoder_recover_pinv.bin: " + downloaderDescribe(error) +
                                ". Non-English live voice cloning will not re-project correctly until it is "
                                "available; other paths are unaffected.");
    }
}

}  // namespace

// A given directory replaces the default cache location but not the repository folder name, which
// is appended in both cases: "/a" becomes "/a/" plus that name. The resulting folder is not
// created here; the download functions below do that where they need it.
fs::path repositoryFolder(const std::optional<fs::path>& directory) {
    const auto base = directory ? *directory
                                : TtsCacheDirectory::ensure() / std::string(PocketTtsConstants::defaultModelsSubdirectory);
    return base / Repo::pocketTts.folderName();
}

// Copying into a set drops repeated names and gives the type that shouldSkipRemoteFile expects.
std::set<std::string> requiredNames(PocketTtsPrecision precision, PocketTtsModelPlacement placement) {
    const auto names = ModelNames::PocketTTS::requiredModels(precision, placement);
    return {names.begin(), names.end()};
}

// Returns true for a file that should not be downloaded. With "flowlm_stepv2.onnx" required,
// "x/flowlm_step.onnx" is skipped because the two model names differ, while
// "x/constants_bin/a.bin" contains no model component and is kept.
bool shouldSkipRemoteFile(const std::string& path, const std::set<std::string>& required) {
    const auto slash = path.rfind('/');
    const auto last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last == ".DS_Store" || last == "verify.wav") return true;
    // Matches the package itself by its 10-character suffix and anything inside it by the folder
    // name followed by a slash.
    if ((last.size() >= 10 && last.compare(last.size() - 10, 10, ".mlpackage") == 0) ||
        path.find(".mlpackage/") != std::string::npos) {
        return true;
    }
    std::vector<std::string> components;
    for (std::size_t start = 0; start <= path.size();) {
        const auto end = path.find('/', start);
        const auto piece = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty pieces from a doubled or trailing slash are dropped, so "a//b/" yields "a" and
        // "b".
        if (!piece.empty()) components.push_back(piece);
        // This has to come before the increment: npos + 1 wraps to 0 and the loop would start over
        // without end.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (const auto& component : components) {
        // Every path component is tested, not just the last, so a file inside a folder named like
        // a model is judged by that folder.
        if (!downloaderIsModelFile(component)) continue;
        // Function files "Name.F.onnx" belong to the model "Name".
        const auto model = downloaderModelName(component);
        const bool wanted = std::any_of(required.begin(), required.end(), [&](const std::string& name) {
            return downloaderIsModelFile(name) && downloaderModelName(name) == model;
        });
        if (!wanted) return true;
        // The first model component decides; later ones are not looked at.
        break;
    }
    // Needs a component equal to "constants", so "constants_bin", where the voices and constants
    // are read from, passes the filter.
    return std::find(components.begin(), components.end(), "constants") != components.end();
}

// Deletes the step model of the other precision: int8 keeps "flowlm_stepv2.onnx" and loses
// "flowlm_step.onnx", other precisions the reverse. It is housekeeping, so a failed delete is
// logged and the pack is still used.
void removeUnusedVariants(const fs::path& pack, PocketTtsPrecision precision) {
    const std::string unused = precision == PocketTtsPrecision::int8 ? "flowlm_step.onnx" : "flowlm_stepv2.onnx";
    std::error_code error;
    if (!fs::exists(pack / unused, error)) return;
    fs::remove_all(pack / unused, error);
    if (error) {
        downloaderLog().warning("Failed to remove unused PocketTTS variant " + unused + ": " + error.message());
    } else {
        downloaderLog().info("Removed unused PocketTTS variant on disk: " + unused);
    }
}

// Returns the pack folder once the required models are there. A cached pack is topped up with
// small files that the model check does not cover; otherwise the language folder is downloaded.
// Progress is reported only for that download.
fs::path ensureModels(PocketTtsLanguage language, const std::optional<fs::path>& directory,
                      PocketTtsPrecision precision, PocketTtsModelPlacement placement,
                      const ProgressHandler& progressHandler) {
    const auto repository = repositoryFolder(directory);
    const auto packPath = repoSubdirectory(language);
    const auto pack = repository / packPath;
    const auto required = requiredNames(precision, placement);
    const std::string raw(rawValue(language));
    const std::string precisionName(caseName(precision));
    // The check looks at model presence by name alone, not at file contents. One missing name is
    // enough to take the download path.
    const bool cached = std::all_of(required.begin(), required.end(),
                                    [&](const std::string& name) { return downloaderHas(pack, name); });
    if (cached) {
        downloaderLog().info("PocketTTS " + raw + " (" + precisionName + ") models found in cache");
        removeUnusedVariants(pack, precision);
        // Contained here because shipped voices work without this file; letting the error out
        // would refuse a pack that can still speak.
        try {
            downloaderBackfillBos(language, pack);
        } catch (const std::exception& error) {
            downloaderLog().warning("Failed to backfill bos_before_voice.bin for " + raw + ": " +
                                    downloaderDescribe(error) +
                                    ". Cloned-voice v1 prefill will fail until this file is available; shipped "
                                    "snapshot voices are unaffected.");
        }
        if (downloaderTakesProjections(language)) {
            downloaderBackfillProjection(language, pack);
            downloaderEnsureRecoverPinv(repository);
        }
        return pack;
    }
    downloaderLog().info("Downloading PocketTTS " + raw + " (" + precisionName +
                         ") language pack from HuggingFace (" + packPath + ")...");
    ModelHub::download(Repo::pocketTts, packPath, repository, DownloadConfig::defaultConfig(), progressHandler,
                       [required](const std::string& path) { return shouldSkipRemoteFile(path, required); });
    removeUnusedVariants(pack, precision);
    // Checked after the download, when the pack is as complete as it will get. downloaderHas also
    // accepts function files, so "pocket_state.F.onnx" satisfies it.
    if (placement == PocketTtsModelPlacement::aneState && !downloaderHas(pack, "pocket_state.onnx")) {
        throw PocketTTSError::modelNotFound(
            "pocket_state.mlmodelc is required for the `.aneState` placement but is not published upstream. Install "
            "the Trial 23 multifunction artifact (corvina bench_pipeline_mlstate.py, pocket_flowlm_mf_state.mlmodelc) "
            "at " + pack.string() + ".");
    }
    // This file lies outside packPath, so the pack download does not bring it. Constants inside
    // the language folder pass the filter, so no backfill is done on this path.
    if (downloaderTakesProjections(language)) downloaderEnsureRecoverPinv(repository);
    return pack;
}

// Fetches the encoder shared by the languages, the one callers turn to when ensurePackMimiEncoder
// returns nothing. There is no such fallback here, so failure throws.
fs::path ensureMimiEncoder(const std::optional<fs::path>& directory) {
    const auto repository = repositoryFolder(directory);
    const auto encoder = repository / "mimi_encoderv2.onnx";
    if (fs::exists(encoder)) {
        downloaderLog().info("Mimi encoder found in cache");
        return encoder;
    }
    fs::create_directories(repository);
    downloaderLog().info("Downloading Mimi encoder for voice cloning...");
    ModelHub::download(Repo::pocketTts, "mimi_encoderv2.onnx", repository, DownloadConfig::defaultConfig());
    // Success is judged by the file on disk and not by the download call having returned.
    if (fs::exists(encoder)) return encoder;
    throw PocketTTSError::downloadFailed("Failed to download Mimi encoder model");
}

// Returns nullopt, not an error, when the language has no usable encoder, so the caller can use
// the shared one. At most two downloads are tried in one call.
std::optional<fs::path> ensurePackMimiEncoder(PocketTtsLanguage language, const std::optional<fs::path>& directory) {
    const std::string raw(rawValue(language));
    try {
        const auto repository = repositoryFolder(directory);
        const auto subPath = repoSubdirectory(language) + "/mimi_encoderv3.onnx";
        const auto encoder = repository / subPath;
        // A lambda because the answer changes: it is asked again after each download. It uses the
        // required-files check where ensureMimiEncoder is content with a plain exists.
        const auto missing = [&] { return !DownloadUtils::missingRequiredFiles(repository, {subPath}).empty(); };
        if (!missing()) return encoder;
        fs::create_directories(repository);
        downloaderLog().info("Downloading per-language Mimi encoder for " + raw + " voice cloning...");
        ModelHub::download(Repo::pocketTts, subPath, repository, DownloadConfig::defaultConfig());
        if (missing()) {
            downloaderLog().warning("Per-language Mimi encoder bundle for " + raw +
                                    " is corrupt after resume; clearing and re-downloading once...");
            std::error_code ignored;
            // Clears the leftovers so that the second download starts afresh and does not resume
            // from the same incomplete data. A failed removal is ignored, since the check after
            // the download decides.
            fs::remove_all(encoder, ignored);
            ModelHub::download(Repo::pocketTts, subPath, repository, DownloadConfig::defaultConfig());
            if (missing()) {
                downloaderLog().warning("Per-language Mimi encoder unavailable or incomplete for " + raw +
                                        "; falling back to the shared encoder + reprojection (#793).");
                return std::nullopt;
            }
        }
        return encoder;
    } catch (const std::exception& error) {
        // Cancellation must reach the caller; turning it into nullopt would make a cancelled
        // request carry on with the shared encoder. The plain rethrow keeps the original exception
        // type.
        if (isCancellationError(std::current_exception())) throw;
        downloaderLog().warning("Failed to fetch per-language Mimi encoder for " + raw + ": " +
                                downloaderDescribe(error) + ". Falling back to the shared encoder + reprojection (#793).");
        return std::nullopt;
    }
}

// Downloads the voice prompt on first use and loads it from disk. languageRoot must be the pack
// folder of the same language, because the remote path comes from language and the local one from
// languageRoot.
PocketTtsVoiceData ensureVoice(const std::string& voice, PocketTtsLanguage language, const fs::path& languageRoot) {
    const auto reduced = PocketTtsConstantsLoader::reducedVoiceName(voice);
    // An empty reduced name would otherwise ask for a file called just ".safetensors".
    if (reduced.empty()) throw PocketTTSError::processingFailed("Invalid voice name: " + voice);
    const auto file = languageRoot / "constants_bin" / (reduced + ".safetensors");
    if (!fs::exists(file)) {
        const std::string raw(rawValue(language));
        downloaderLog().info("Downloading voice '" + reduced + "' for " + raw + " from HuggingFace (" + reduced +
                             ".safetensors)...");
        const auto bytes = downloaderFetch(repoSubdirectory(language) + "/constants_bin/" + reduced + ".safetensors",
                                           reduced + " voice prompt (" + raw + ")", file, false);
        // Integer division rounds down, so 2047 bytes are logged as 1 KB.
        downloaderLog().info("Downloaded voice '" + reduced + "' (" + std::to_string(bytes / 1024) + " KB)");
    }
    return PocketTtsConstantsLoader::loadVoice(voice, languageRoot);
}

}  // namespace ombrisonic::PocketTtsResourceDownloader
