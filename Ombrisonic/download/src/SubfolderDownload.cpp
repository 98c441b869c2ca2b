/*
 * Fetches one folder of a hub repository into a local directory, several files at a time.
 * downloadSubdirectory refuses offline mode, lists the remote files, locks the target folder, runs
 * the cache and revision marker steps, then hands one ListedFileTask per file to a task group.
 * downloadListedFile runs on that pool: it keeps a file already in place, or downloads to a
 * partial file and renames it to the final name. The tasks share a single ConcurrentProgress,
 * which counts finished files and bytes.
 */
#include "ombrisonic/download/CacheInspection.h"
#include "ombrisonic/download/ConcurrentProgress.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/HFTreeLister.h"
#include "ombrisonic/download/HttpHelpers.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/download/RepositoryLock.h"
#include "ombrisonic/download/RetryLoop.h"
#include "ombrisonic/download/RevisionMarker.h"
#include "ombrisonic/download/StreamingDownload.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/concurrency/TaskGroup.h"

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace ombrisonic {

namespace {

// Holds what one pool task needs by value, so it does not depend on loop variables in
// downloadSubdirectory. Only progress is shared between tasks; index is the file's slot in it.
struct ListedFileTask {
    RemoteFile file;
    int index = 0;
    Repo repo;
    std::string subdirectory;
    fs::path to;
    int fileCount = 0;
    std::string revision;
    DownloadConfig config;
    std::optional<SessionConfiguration> sessionConfiguration;
    std::shared_ptr<ConcurrentProgress> progress;
    bool reportsBytes = false;
};

void downloadListedFile(const ListedFileTask& task, std::stop_token stop) {
    platform::checkCancellation(stop);
    // The path is joined to the root folder, not to root/subdirectory, so listed paths must
    // already begin with the subdirectory.
    const fs::path destination = task.to / task.file.path;

    ByteProgressHandler byteProgress;
    // The handler stays empty when nobody listens or the listed size is not positive; completeFile
    // still counts such a file.
    if (task.file.size > 0 && task.reportsBytes) {
        byteProgress = [progress = task.progress, index = task.index](int64_t bytes, int64_t) {
            progress->updateFileBytes(index, bytes);
        };
    }
    std::error_code ec;
    // symlink_status does not follow links, so a link counts as present whatever it points to.
    // Sizes are compared only if the listed one is positive and the local one is readable;
    // otherwise the entry is accepted. With 1000 bytes listed, 600 on disk means a new download.
    if (fs::symlink_status(destination, ec).type() != fs::file_type::not_found) {
        // A file of another size than the listed one is not complete: fetch it again.
        const auto localSize = DownloadUtils::fileSize(destination);
        if (task.file.size > 0 && localSize && *localSize != task.file.size) {
            DownloadUtils::logger().warning("Re-downloading " + task.file.path + ": " + std::to_string(*localSize) +
                                            " bytes on disk, " + std::to_string(task.file.size) + " published");
            fs::remove_all(destination);
        } else {
            // A kept file must be counted too, or the total would never reach fileCount.
            task.progress->completeFile(task.index, task.file.size);
            return;
        }
    }
    DownloadUtils::ensureDirectoryExists(destination.parent_path(), task.to);
    // An empty file needs no request. A negative size takes the download branch.
    if (task.file.size == 0) {
        std::ofstream created(destination, std::ios::binary);
    } else {
        const HttpRequest request = ModelHub::authorisedRequest(
            DownloadUtils::resolveURL(task.repo, task.revision, task.file.path), task.config.timeout);
        // Both side files have fixed names beside the destination, so a later attempt can find
        // what an earlier one left.
        const fs::path partial = fs::path(destination.string() + ".partial");
        const fs::path validator = fs::path(destination.string() + ".partial.etag");
        // Only the stall settings are passed on; the timeout already sits in the request.
        DownloadConfig attemptConfig;
        attemptConfig.minStallBytes = task.config.minStallBytes;
        attemptConfig.stallWindow = task.config.stallWindow;
        const fs::path completed = DownloadUtils::withRetry(
            task.file.path, 4, DownloadUtils::logger(), 1.0,
            [&](int attempt) {
                return DownloadUtils::downloadFileAttempt(attempt, task.file.path, request, partial, validator,
                                                          task.file.size, attemptConfig, task.sessionConfiguration,
                                                          byteProgress, stop);
            },
            stop);
        // The final name appears only after an attempt has returned normally, so an interrupted
        // transfer leaves no short file for the presence check to meet.
        fs::remove(destination, ec);
        fs::rename(completed, destination);
    }
    const int done = task.progress->completeFile(task.index, task.file.size);
    // Logs at multiples of five and at the end: 12 downloads log at 5, 10 and 12. Kept files raise
    // the count but return earlier, without a log line.
    if (done % 5 == 0 || done == task.fileCount) {
        DownloadUtils::logger().info("Downloaded " + std::to_string(done) + "/" + std::to_string(task.fileCount) +
                                     " " + task.subdirectory + " files");
    }
}

}  // namespace

namespace ModelHub {

void downloadSubdirectory(Repo repo, const std::string& subdirectory, const fs::path& to,
                          const DownloadConfig& config, const ProgressHandler& progressHandler,
                          const DownloadUtils::SkipTest& shouldSkip,
                          const std::optional<SessionConfiguration>& sessionConfiguration, std::stop_token stop) {
    if (DownloadUtils::isOfflineMode()) {
        throw DownloadError::networkDisabled("download(" + repo.folderName() + "/" + subdirectory + ")");
    }
    std::optional<HubSession> ownSession;
    // ownSession lives at function scope because the reference below may point into it until the
    // last listing.
    if (sessionConfiguration) ownSession.emplace(*sessionConfiguration);
    const HubSession& session = ownSession ? *ownSession : ModelHub::session();

    if (progressHandler) progressHandler(DownloadProgress{0.0, DownloadPhase::listing()});
    const std::string revision = DownloadUtils::wantedRevision(repo);
    std::vector<RemoteFile> files = HFTreeLister::listFiles(
        repo.remotePath(), revision, subdirectory,
        [&](const std::string& path, bool isFolder) {
            return DownloadUtils::includeUnlessSkipped(path, isFolder, shouldSkip);
        },
        session, stop);

    const fs::path target = to / subdirectory;
    std::set<std::string> listedPaths;
    for (const auto& file : files) listedPaths.insert(file.path);

    // Taken before the cache is examined or changed, and held through group.wait() until return or
    // exception.
    RepositoryLock lock(target, stop);
    if (const auto inventory = DownloadUtils::localCacheInventory(target, revision)) {
        // This listing does not consult shouldSkip: it asks for what the local inventory names, so
        // files this call skips still reach adoptUnmarkedCache.
        const auto inventoried = HFTreeLister::listFiles(
            repo.remotePath(), revision, subdirectory,
            [&](const std::string& path, bool isFolder) {
                return DownloadUtils::isInventoriedEntry(path, isFolder, subdirectory, inventory->bundles,
                                                         inventory->files);
            },
            session, stop);
        // Adds only new paths: with a and b listed, and b and c inventoried, files becomes a, b,
        // c.
        std::set<std::string> seen = listedPaths;
        for (const auto& file : inventoried) {
            if (seen.insert(file.path).second) files.push_back(file);
        }
    }
    DownloadUtils::adoptUnmarkedCache(target, revision, files, subdirectory, stop);
    DownloadUtils::ensureRevisionMarker(target, revision);
    // The extra entries served the adoption step only. Dropping c again keeps skipped files out of
    // the download and the counts.
    std::erase_if(files, [&](const RemoteFile& file) { return listedPaths.count(file.path) == 0; });

    const int count = static_cast<int>(files.size());
    DownloadUtils::logger().info("Found " + std::to_string(count) + " files in " + subdirectory);
    // An empty listing reports 1.0 at once, since no task will run to move the progress.
    if (progressHandler) {
        progressHandler(DownloadProgress{count == 0 ? 1.0 : 0.0, DownloadPhase::downloading(0, count)});
    }
    int64_t totalBytes = 0;
    // A negative size counts as zero: 100, -1 and 50 give 150.
    for (const auto& file : files) totalBytes += std::max<int64_t>(file.size, 0);
    auto progress = std::make_shared<ConcurrentProgress>(ProgressReporter{progressHandler, 1.0}, totalBytes, count);

    if (count > 0) {
        // The pool size stays between 1 and count: a setting of 0 gives 1, and 8 with three files
        // gives 3.
        const int limit = std::max(1, config.maxConcurrentFiles);
        // The pool runs tasks in spawn order, at most `limit` at once; the
        // first failure stops the group's token and the rest end early.
        platform::TaskGroup<void> group(static_cast<size_t>(std::min(limit, count)), stop);
        for (int i = 0; i < count; ++i) {
            ListedFileTask task{files[static_cast<size_t>(i)], i, repo, subdirectory, to, count, revision, config,
                                sessionConfiguration, progress, static_cast<bool>(progressHandler)};
            group.spawn([task = std::move(task)](std::stop_token token) { downloadListedFile(task, token); });
        }
        group.wait();
    }
    DownloadUtils::logger().info("Downloaded " + subdirectory + " from " + repo.folderName());
}

void download(Repo repo, const std::string& subdirectory, const fs::path& to, const DownloadConfig& config,
              const ProgressHandler& progressHandler, const DownloadUtils::SkipTest& shouldSkip,
              std::stop_token stop) {
    downloadSubdirectory(repo, subdirectory, to, config, progressHandler, shouldSkip, std::nullopt, std::move(stop));
}

}  // namespace ModelHub

}  // namespace ombrisonic
