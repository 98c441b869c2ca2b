/*
 * Makes sure the model file and its assets are in a local cache folder, then loads them. Under a
 * lock on that folder, a cache from another weights release is deleted, whatever is absent is
 * downloaded, and the version marker is written last. That order matters: if a first download is
 * interrupted no marker exists, so the next call clears the partial folder and starts again.
 * Loading itself happens after the lock is released.
 */
#include "ombrisonic/diarization/nemotron3/Nemotron3Models.h"

#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/download/RepositoryLock.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Folders.h"
#include "ombrisonic/foundation/ModelNamesDiarization.h"
#include "ombrisonic/foundation/Repo.h"

#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace ombrisonic {

namespace {
namespace ml = platform::ml;

const AppLogger& nemotron3DownloadLog() {
    static const AppLogger logger("Nemotron3Models");
    return logger;
}

std::string nemotron3Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string nemotron3RepositoryFolderName() {
    std::string name = Repo::nemotron3Diarization.name();
    // Searches from the start after each removal, so an occurrence formed by joining the two sides
    // is removed as well.
    for (auto at = name.find("-coreml"); at != std::string::npos; at = name.find("-coreml")) name.erase(at, 7);
    return name;
}

// The runnable file of a compiled model name ("X.mlmodelc" is "X.onnx" here).
std::filesystem::path nemotron3Runnable(std::filesystem::path path) { return path.replace_extension(".onnx"); }
}  // namespace

// A folder without a readable marker is treated as outdated and deleted; a folder that does not
// exist is left to the download step.
void Nemotron3Models::checkWeightsVersion(const std::filesystem::path& repositoryFolder) {
    if (!std::filesystem::exists(repositoryFolder)) return;
    std::string found = "an earlier release";
    std::ifstream in(repositoryFolder / ModelNames::Nemotron3::weightsVersionFile, std::ios::binary);
    if (in) {
        // Trimmed because the marker is written with a trailing newline, which would otherwise
        // make every comparison fail.
        found = nemotron3Trimmed(std::string(std::istreambuf_iterator<char>(in), {}));
        if (found == ModelNames::Nemotron3::weightsVersion) return;
    }
    nemotron3DownloadLog().info("Cached Nemotron 3 models are from " + found + "; replacing with " +
                                ModelNames::Nemotron3::weightsVersion + ".");
    // Closed first because some platforms, Windows among them, refuse to delete a file that is
    // still open.
    in.close();
    std::filesystem::remove_all(repositoryFolder);
}

Nemotron3Models Nemotron3Models::loadFromHuggingFace(const Nemotron3Config& config,
                                                     const std::optional<std::filesystem::path>& cacheDirectory,
                                                     ml::ComputeUnits computeUnits,
                                                     const ProgressHandler& progressHandler) {
    const auto base = cacheDirectory ? *cacheDirectory : applicationSupportDirectory() / "Ombrisonic" / "Models";
    const auto repositoryFolder = base / nemotron3RepositoryFolderName();
    const std::string subpath = config.hubSubdirectory() + "/" + config.modelFileName;
    const auto modelLocation = repositoryFolder / subpath;
    {
        // Deleting a stale folder and refilling it must not interleave with another load of it.
        const RepositoryLock lock(repositoryFolder);
        checkWeightsVersion(repositoryFolder);
        if (!std::filesystem::exists(nemotron3Runnable(modelLocation))) {
            nemotron3DownloadLog().info("Downloading " + subpath + " from " + Repo::nemotron3Diarization.remotePath() +
                                        "...");
            const std::string wanted = nemotron3Runnable(subpath).generic_string();
            ModelHub::download(Repo::nemotron3Diarization, config.hubSubdirectory(), repositoryFolder,
                               DownloadConfig::defaultConfig(), progressHandler, [wanted](const std::string& path) {
                                   // True for paths to leave out. The wanted file and its parent
                                   // folders must pass: for "a/X.onnx", the folder "a" is kept
                                   // because the name starts with "a/". The added slash stops a
                                   // folder that merely shares the first letters from matching.
                                   return path != wanted && !wanted.starts_with(path + "/");
                               });
        }
        std::set<std::string> missing;
        std::vector<std::string> assets{ModelNames::Nemotron3::silenceEmbeddingFile};
        // Only split-graph configs need the projection, so a cache first filled by another preset
        // may gain it on a later load.
        if (config.splitGraph) assets.emplace_back(ModelNames::Nemotron3::preEncodeProjectionFile);
        for (const auto& asset : assets) {
            if (!std::filesystem::exists(repositoryFolder / asset)) missing.insert(asset);
        }
        if (!missing.empty()) {
            ModelHub::download(Repo::nemotron3Diarization, "", repositoryFolder, DownloadConfig::defaultConfig(), {},
                               [missing](const std::string& path) {
                                   // Compares the last path component only, as the assets are
                                   // listed by bare file name.
                                   return !missing.contains(std::filesystem::path(path).filename().string());
                               });
        }
        // Atomic: a torn marker would read as another release and force a fresh download.
        std::error_code ignored;
        const auto marker = repositoryFolder / ModelNames::Nemotron3::weightsVersionFile;
        // Placed in the same folder so the rename stays within one file system; the inner block
        // closes the stream, flushing it before the rename.
        const auto temporary = repositoryFolder / (std::string(ModelNames::Nemotron3::weightsVersionFile) + ".tmp");
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << ModelNames::Nemotron3::weightsVersion << '\n';
        }
        // A failed rename does not stop this load. If no marker was there before, the next call
        // finds none and downloads everything again.
        std::filesystem::rename(temporary, marker, ignored);
    }
    return loadModel(config, modelLocation, repositoryFolder, computeUnits);
}

}  // namespace ombrisonic
