/*
 * Builds a local folder of model files for one language and chunk length and returns its path,
 * downloading only when the cached copy falls short. The metadata file and the encoder decide
 * between reusing the cache and a fresh download, and a reused cache first has its tokenizer
 * checked and, if corrupt, replaced. For chunk lengths that have a v2 encoder, that encoder comes
 * in a second download, run after the variant itself is in place. Separate entry points fetch the
 * three-stage split encoder and pick between the compiled and packaged forms of a model.
 */
#include "ombrisonic/asr/multilingual/NemotronMultilingualDownload.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/multilingual/SharedNemotronMultilingualModels.h"
#include "ombrisonic/asr/nemotron/NemotronEncoder.h"
#include "ombrisonic/download/CacheInspection.h"
#include "ombrisonic/download/ErrorClassification.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "ombrisonic/foundation/ModelNamesRecognition.h"

#include <algorithm>

namespace ombrisonic {

namespace fs = std::filesystem;

namespace {

namespace names = ModelNames::NemotronMultilingualStreaming;

constexpr DownloadConfig variantDownloadConfig{1800, 1048576, 120, 4};

const AppLogger& variantLogger() {
    static const AppLogger logger("NemotronMultilingual");
    return logger;
}

// Maps a download's 0 to 1 progress onto half of a combined bar: with offset 0.5, a fraction of
// 0.4 is reported as 0.7. An empty handler stays empty, so the wrapper never calls through a null
// one.
ProgressHandler variantHalf(const ProgressHandler& handler, double offset) {
    if (!handler) return {};
    return [handler, offset](const DownloadProgress& progress) {
        DownloadProgress scaled = progress;
        scaled.fractionCompleted = offset + 0.5 * progress.fractionCompleted;
        handler(scaled);
    };
}

void variantDownloadEncoderV2(int chunkMs, const fs::path& target, const ProgressHandler& progressHandler) {
    const std::string folder = std::to_string(chunkMs) + "ms";
    ModelHub::download(Repo::nemotronMultilingual, "encoder-v2/" + folder, target, variantDownloadConfig,
                       progressHandler);
    const fs::path destination = target / names::encoderV2File;
    // An old copy is removed first because a rename cannot replace a directory that still has
    // contents.
    if (fs::exists(destination)) fs::remove_all(destination);
    fs::rename(target / "encoder-v2" / folder / names::encoderV2File, destination);
    // By now the model is in its final place, so failing to clear the leftover download folder is
    // not treated as an error.
    std::error_code ignored;
    fs::remove_all(target / "encoder-v2", ignored);
}

// Tries the v2 download and tolerates failure only if the plain encoder is already in the target
// folder to fall back on. That must be tested here, since the caller does not require the plain
// encoder for chunk lengths that have a v2 one.
void variantEncoderV2Step(int chunkMs, const fs::path& target, const ProgressHandler& progressHandler) {
    variantLogger().info("Downloading " + std::string(names::encoderV2File) + " for " + std::to_string(chunkMs) +
                         " ms...");
    try {
        variantDownloadEncoderV2(chunkMs, target, progressHandler);
    } catch (const std::exception& error) {
        // A cancelled download is never passed off as a finished one.
        if (isCancellationError(std::current_exception()) ||
            !DownloadUtils::missingRequiredFiles(target, {names::encoderFile}).empty()) {
            // A bare throw passes on the original exception with its type intact.
            throw;
        }
        variantLogger().warning("Could not download " + std::string(names::encoderV2File) + " (" + error.what() +
                                "); keeping the cached " + names::encoderFile);
    }
}

}  // namespace

// Returns the variant folder, for instance one ending in "/560ms" when chunkMs is 560. Download
// errors reach the caller unless usable cached files remain.
fs::path downloadNemotronMultilingualVariant(const std::string& languageCode, int chunkMs,
                                             const std::optional<fs::path>& directory, bool includeEncoder,
                                             const ProgressHandler& progressHandler) {
    const std::string variant = nemotronMultilingualLanguageDirectory(languageCode) + "/" + std::to_string(chunkMs) + "ms";
    const fs::path base = directory ? *directory : MLModelConfigurationUtils::defaultModelsDirectory();
    const fs::path repo = base / Repo::nemotronMultilingual.folderName();
    const fs::path target = repo / variant;
    const fs::path metadata = target / names::metadata;
    const bool hasV2 = std::find(names::encoderV2ChunkMs.begin(), names::encoderV2ChunkMs.end(), chunkMs) !=
                       names::encoderV2ChunkMs.end();
    // At most one of needV2 and needBase is true, because they demand opposite values of hasV2;
    // without includeEncoder both are false.
    const bool needV2 =
        includeEncoder && hasV2 && !DownloadUtils::missingRequiredFiles(target, {names::encoderV2File}).empty();
    const bool needBase =
        includeEncoder && !hasV2 && !DownloadUtils::missingRequiredFiles(target, {names::encoderFile}).empty();
    const auto skip = [chunkMs, includeEncoder](const std::string& path) {
        return nemotronMultilingualDownloadSkipsFile(path, chunkMs, includeEncoder);
    };
    // The variant path already names the language and chunk folders, so the destination is the
    // repository root and not the target folder.
    const auto fetchVariant = [&](const ProgressHandler& handler) {
        ModelHub::download(Repo::nemotronMultilingual, variant, repo, variantDownloadConfig, handler, skip);
    };

    std::error_code error;
    // The metadata file marks a variant as already downloaded. With the error_code overload, a
    // path that cannot be examined counts as absent and leads to a download instead of an
    // exception.
    if (fs::exists(metadata, error) && !needBase) {
        const fs::path tokenizer = target / names::tokenizer;
        if (nemotronMultilingualTokenizerHasCorruptBlank(tokenizer, metadata)) {
            variantLogger().warning("Cached tokenizer.json at " + tokenizer.string() +
                                    " has a corrupt duplicate '<blank>' entry — re-downloading the fixed file");
            // The corrupt tokenizer is moved aside, not deleted, so that it can be put back if the
            // download fails. A backup left from an earlier run is dropped first. The rename sits
            // outside the try block, so its failure goes to the caller.
            fs::path backup = tokenizer;
            backup += ".corrupt";
            std::error_code ignored;
            fs::remove(backup, ignored);
            fs::rename(tokenizer, backup);
            try {
                fetchVariant(progressHandler);
                fs::remove(backup, ignored);
                variantLogger().info("Repaired tokenizer.json for " + variant);
            } catch (const std::exception& failure) {
                fs::rename(backup, tokenizer, ignored);
                variantLogger().warning(std::string("Could not re-download tokenizer.json (") + failure.what() +
                                        "); keeping the cached copy");
            }
        } else {
            variantLogger().info("Using cached multilingual variant at " + target.string());
        }
        if (needV2) variantEncoderV2Step(chunkMs, target, progressHandler);
        return target;
    }
    variantLogger().info("Downloading multilingual variant " + variant + " (" +
                         (includeEncoder ? ".mlmodelc only" : ".mlmodelc only, no encoder") + ")...");
    // When two downloads follow each other they share one bar, the variant filling 0 to 0.5 and
    // the v2 encoder 0.5 to 1. A single download keeps the handler unscaled.
    fetchVariant(needV2 ? variantHalf(progressHandler, 0.0) : progressHandler);
    if (needV2) variantEncoderV2Step(chunkMs, target, variantHalf(progressHandler, 0.5));
    return target;
}

fs::path downloadNemotronMultilingualSplitEncoder(const std::optional<fs::path>& directory,
                                                  const ProgressHandler& progressHandler) {
    const fs::path base = directory ? *directory : MLModelConfigurationUtils::defaultModelsDirectory();
    const fs::path repo = base / Repo::nemotronMultilingual.folderName();
    const fs::path result = repo / splitEncoderSubdirectory;
    const std::set<std::string> stages{"encoder_frontend.onnx", "encoder_body_0_11.onnx", "encoder_body_12_23.onnx"};
    // If even one of the three stages is missing, the whole subfolder is requested again, leaving
    // out paths that contain ".mlpackage".
    if (!DownloadUtils::missingRequiredFiles(result, stages).empty()) {
        ModelHub::download(Repo::nemotronMultilingual, splitEncoderSubdirectory, repo, variantDownloadConfig,
                           progressHandler,
                           [](const std::string& path) { return path.find(".mlpackage") != std::string::npos; });
    }
    return result;
}

// Prefers the compiled model and falls back to the package. An unreadable path counts as missing,
// and the call throws when neither is found.
fs::path nemotronMultilingualCompiledModel(const fs::path& directory, const std::string& compiledName,
                                           const std::string& packageName) {
    std::error_code error;
    if (fs::exists(directory / compiledName, error)) return directory / compiledName;
    if (fs::exists(directory / packageName, error)) return directory / packageName;
    throw ASRError::processingFailed("Could not find " + compiledName + " or " + packageName + " in " +
                                     directory.string());
}

}  // namespace ombrisonic
