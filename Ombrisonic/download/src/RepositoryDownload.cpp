/*
 * Brings the wanted files of one repository revision into a local folder and skips what is already
 * there. downloadRepo lists the remote files, settles whether the existing folder belongs to the
 * revision, then transfers the missing files in turn into partial files that are renamed once
 * complete. The cache step has to come before the transfers, because the loop judges a present
 * file by its size and not by its content. ModelHub::download holds the folder's lock around this
 * work; downloadRepo takes no lock itself.
 */
#include "CurlTransfer.h"
#include "ombrisonic/download/CacheInspection.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/HFTreeLister.h"
#include "ombrisonic/download/HttpHelpers.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/download/RepositoryLock.h"
#include "ombrisonic/download/RetryLoop.h"
#include "ombrisonic/download/RevisionMarker.h"
#include "ombrisonic/download/StreamingDownload.h"
#include "ombrisonic/foundation/ModelNames.h"
#include "ombrisonic/foundation/ModelRegistry.h"

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace ombrisonic {

namespace DownloadUtils {

namespace {

// The name test ignores depth: "a/vocab.txt" passes for "vocab.txt". Refusing folders is the part
// that stands for the top level.
HFTreeLister::IncludeTest namesAtTopLevel(std::set<std::string> names) {
    return [names = std::move(names)](const std::string& path, bool isFolder) {
        return !isFolder && names.count(lastPathComponent(path)) > 0;
    };
}

void report(const ProgressHandler& handler, double fraction, DownloadPhase phase) {
    if (handler) handler(DownloadProgress{fraction, std::move(phase)});
}

}  // namespace

std::string wantedRevision(Repo repo) { return ModelRegistry::resolveRevision(repo.remotePath(), repo.revision()); }

std::string resolveURL(Repo repo, const std::string& revision, const std::string& path) {
    std::string encoded = percentEncodedPath(path);
    // If encoding yields nothing, the path goes into the URL as given.
    if (encoded.empty()) encoded = path;
    const std::string url = ModelRegistry::baseURL() + "/" + ModelRegistry::resolveRepoPath(repo.remotePath()) +
                            "/resolve/" + revision + "/" + encoded;
    // A URL without a recognisable origin is refused here, before a request is built from it.
    if (!detail::urlOrigin(url)) throw ModelRegistry::Error::invalidURL(url);
    return url;
}

void downloadRepo(Repo repo, const fs::path& directory, const std::optional<std::string>& variant,
                  const std::set<std::string>& additionalModelNames, const DownloadConfig& config,
                  const ProgressHandler& progressHandler,
                  const std::optional<SessionConfiguration>& sessionConfiguration, std::stop_token stop) {
    const std::string folderName = repo.folderName();
    if (isOfflineMode()) throw DownloadError::networkDisabled("download(" + folderName + ")");
    logger().info("Downloading " + folderName + " from HuggingFace...");

    // session may refer into this optional, so it has to live until the function returns.
    std::optional<HubSession> ownSession;
    if (sessionConfiguration) ownSession.emplace(*sessionConfiguration);
    const HubSession& session = ownSession ? *ownSession : ModelHub::session();

    const fs::path modelFolder = directory / folderName;
    const std::string remotePath = repo.remotePath();
    const std::string revision = wantedRevision(repo);
    std::set<std::string> required = ModelNames::requiredModelNames(
        repo, variant ? std::optional<std::string_view>(*variant) : std::nullopt);
    // The merged set serves twice: it shapes the listing patterns here and is checked against the
    // folder at the end.
    required.insert(additionalModelNames.begin(), additionalModelNames.end());
    const std::optional<std::string> subfolder = repo.subPath();
    std::vector<std::string> patterns;
    // The trailing slash turns a name into a folder prefix: subfolder "int8" and name
    // "encoder.mlmodelc" give "int8/encoder.mlmodelc/".
    for (const auto& name : required) patterns.push_back(subfolder ? *subfolder + "/" + name + "/" : name + "/");
    const bool includeAuxiliaryFiles = repo != Repo::kokoro && repo != Repo::supertonic3;

    report(progressHandler, 0.0, DownloadPhase::listing());

    const std::string listedFolder = subfolder.value_or("");
    std::vector<RemoteFile> files = HFTreeLister::listFiles(
        remotePath, revision, listedFolder,
        [&](const std::string& path, bool isFolder) {
            return isWantedModelEntry(path, isFolder, subfolder, patterns, includeAuxiliaryFiles);
        },
        session, stop);

    // Required plain files (a vocabulary) may sit at the repository root.
    if (subfolder) {
        std::set<std::string> listedNames;
        for (const auto& file : files) listedNames.insert(lastPathComponent(file.path));
        std::set<std::string> rootNames;
        for (const auto& name : required) {
            if (isUnlistedPlainFile(name, listedNames)) rootNames.insert(lastPathComponent(name));
        }
        if (!rootNames.empty()) {
            auto rootFiles = HFTreeLister::listFiles(remotePath, revision, "", namesAtTopLevel(rootNames), session, stop);
            files.insert(files.end(), rootFiles.begin(), rootFiles.end());
        }
    }

    // These are the paths this call may download. The wider listing below feeds adoptionList alone
    // and adds nothing to the transfers.
    std::set<std::string> listedPaths;
    for (const auto& file : files) listedPaths.insert(file.path);

    // Adoption deletes local files that its list does not name. Files of this revision that are on
    // disk but not wanted by this call, such as those of another variant, therefore have to be
    // listed too, or they would be lost.
    std::vector<RemoteFile> adoptionList = files;
    // There is an inventory only for an existing folder without a marker and a revision other than
    // "main"; otherwise the extra listing is skipped.
    if (const auto inventory = localCacheInventory(modelFolder, revision)) {
        std::vector<RemoteFile> inventoried = HFTreeLister::listFiles(
            remotePath, revision, listedFolder,
            [&](const std::string& path, bool isFolder) {
                return isInventoriedEntry(path, isFolder, subfolder, inventory->bundles, inventory->files);
            },
            session, stop);
        if (subfolder) {
            // What remains after both erasing loops is on disk but was not found in the subfolder.
            // It may have come from the repository root, so those names are looked up there.
            std::set<std::string> leftover = topLevelPaths(inventory->files);
            for (const auto& file : files) leftover.erase(strippingSubfolder(file.path, subfolder));
            for (const auto& file : inventoried) leftover.erase(strippingSubfolder(file.path, subfolder));
            if (!leftover.empty()) {
                auto rootFiles = HFTreeLister::listFiles(remotePath, revision, "", namesAtTopLevel(leftover), session, stop);
                inventoried.insert(inventoried.end(), rootFiles.begin(), rootFiles.end());
            }
        }
        // Starting from listedPaths keeps a file that both listings return from entering
        // adoptionList twice.
        std::set<std::string> seen = listedPaths;
        for (const auto& file : inventoried) {
            if (seen.insert(file.path).second) adoptionList.push_back(file);
        }
    }
    // Adoption writes the marker itself, so the next call finds a matching folder and leaves it
    // alone. In the reverse order ensureRevisionMarker would wipe the unmarked folder before its
    // files could be verified.
    adoptUnmarkedCache(modelFolder, revision, adoptionList, subfolder, stop);
    ensureRevisionMarker(modelFolder, revision);

    std::erase_if(files, [&](const RemoteFile& file) { return listedPaths.count(file.path) == 0; });
    const int count = static_cast<int>(files.size());
    logger().info("Found " + std::to_string(count) + " files to download");
    int64_t totalBytes = 0;
    // A negative size means unknown and counts as zero, here and in completedBytes, so the two
    // sums stay comparable.
    for (const auto& file : files) totalBytes += std::max<int64_t>(file.size, 0);
    int64_t completedBytes = 0;

    for (int i = 0; i < count; ++i) {
        const RemoteFile& file = files[static_cast<size_t>(i)];
        // The subfolder is dropped locally: with subfolder "int8", "int8/a.bin" is stored as
        // "a.bin" in the model folder.
        const std::string relative = strippingSubfolder(file.path, subfolder);
        const fs::path destination = modelFolder / relative;

        ByteProgressHandler byteProgress;
        if (progressHandler && totalBytes > 0) {
            // completedBytes is captured by value, as the total before this file. With 300 bytes
            // completed, 100 received and 800 in total the ratio is 0.5, which is then scaled by
            // the download's share. The cap covers a body longer than listed.
            byteProgress = [&progressHandler, completedBytes, totalBytes, i, count](int64_t bytes, int64_t) {
                const double ratio =
                    std::min(1.0, static_cast<double>(completedBytes + bytes) / static_cast<double>(totalBytes));
                progressHandler(
                    DownloadProgress{ModelHub::kRepositoryDownloadShare * ratio, DownloadPhase::downloading(i, count)});
            };
        }

        std::error_code ec;
        if (fs::symlink_status(destination, ec).type() != fs::file_type::not_found) {
            const auto localSize = fileSize(destination);
            // Only a known, differing size causes a new download. When the listed size is unknown
            // or zero, or the local size cannot be read, the entry is kept as it is.
            if (file.size > 0 && localSize && *localSize != file.size) {
                logger().warning("Re-downloading " + file.path + ": " + std::to_string(*localSize) +
                                 " bytes on disk, " + std::to_string(file.size) + " published");
                fs::remove_all(destination);
            } else {
                completedBytes += std::max<int64_t>(file.size, 0);
                continue;
            }
        }

        ensureDirectoryExists(destination.parent_path(), directory);
        // An empty file is created on the spot, since validateArtifact rejects an empty body as
        // invalid.
        if (file.size == 0) {
            std::ofstream created(destination, std::ios::binary);
            continue;
        }

        const HttpRequest request = ModelHub::authorisedRequest(resolveURL(repo, revision, file.path), config.timeout);
        // RevisionMarker.cpp recognises these two suffixes when it takes stock of a folder and
        // clears leftovers, and removePartial appends ".etag" to the first name. Change them
        // together.
        const fs::path partial = fs::path(destination.string() + ".partial");
        const fs::path validator = fs::path(destination.string() + ".partial.etag");
        // The partial file stays in place between attempts, so a later attempt can continue where
        // the previous one stopped.
        const fs::path completed = withRetry(
            file.path, 4, logger(), 1.0,
            [&](int attempt) {
                return downloadFileAttempt(attempt, file.path, request, partial, validator, file.size, config,
                                           sessionConfiguration, byteProgress, stop);
            },
            stop);
        // The final name appears only after validation, so an interrupted transfer leaves a
        // partial file behind and the presence test above does not mistake it for a finished one.
        fs::remove(destination, ec);
        fs::rename(completed, destination);

        completedBytes += std::max<int64_t>(file.size, 0);
        if ((i + 1) % 10 == 0 || i == count - 1) {
            logger().info("Downloaded " + std::to_string(i + 1) + "/" + std::to_string(count) + " files");
        }
        // Without known sizes progress follows the file count: 2 of 8 files give 0.25 before
        // scaling.
        const double ratio = totalBytes > 0
                                 ? std::min(1.0, static_cast<double>(completedBytes) / static_cast<double>(totalBytes))
                                 : std::min(1.0, static_cast<double>(i + 1) / static_cast<double>(count));
        report(progressHandler, ModelHub::kRepositoryDownloadShare * ratio, DownloadPhase::downloading(i + 1, count));
    }

    // A required name that the listings did not return raises no error on the way. It surfaces
    // here, and the error names the first one missing.
    const auto absent = missingFiles(modelFolder, required);
    if (!absent.empty()) throw DownloadError::modelNotFound(absent.front());
    logger().info("Downloaded all required models for " + folderName);
}

}  // namespace DownloadUtils

namespace ModelHub {

void download(Repo repo, const fs::path& to, const std::optional<std::string>& variant,
              const std::set<std::string>& additionalModelNames, const DownloadConfig& config,
              const ProgressHandler& progressHandler, std::stop_token stop) {
    // The key is the repository's own folder, so downloads into different folders do not wait for
    // each other. The lock is held until downloadRepo returns or throws.
    RepositoryLock lock(to / repo.folderName(), stop);
    DownloadUtils::downloadRepo(repo, to, variant, additionalModelNames, config, progressHandler, std::nullopt,
                                std::move(stop));
}

}  // namespace ModelHub

}  // namespace ombrisonic
