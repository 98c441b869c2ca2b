/*
 * Checks for cached files, downloads the absent ones and gives a failed load one second chance
 * with fresh copies. Presence is judged by existence alone, so a damaged file shows up only when
 * it is loaded, which is why the retry deletes before it fetches.
 */
#include "ChatterboxAssetLoading.h"

#include "ombrisonic/download/AssetDownloader.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/ErrorClassification.h"
#include "ombrisonic/download/HttpHelpers.h"
#include "ombrisonic/download/ModelHub.h"

#include <exception>
#include <system_error>

namespace ombrisonic::chatterbox_assets {

namespace fs = std::filesystem;

// A file system error counts as missing; an empty list is complete.
bool folderComplete(const fs::path& folder, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        std::error_code error;
        if (!fs::exists(folder / name, error)) return false;
    }
    return true;
}

void fetchAuxFiles(const fs::path& folder, Repo repo, const std::string& descriptionPrefix,
                   std::span<const char* const> names, const AppLogger& logger, std::stop_token stop) {
    for (const char* name : names) {
        const fs::path destination = folder / name;
        std::error_code error;
        if (fs::exists(destination, error)) continue;
        // The name may contain subfolders, so the parent of the destination is created, not just
        // the folder.
        fs::create_directories(destination.parent_path());
        const std::string url = DownloadUtils::resolveURL(repo, "main", name);
        const std::string description = descriptionPrefix + " " + name;
        logger.debug("Fetching " + description + " from " + url);
        const AssetDownloader::Descriptor descriptor{
            description, url, destination, false, AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter)};
        AssetDownloader::ensure(descriptor, ModelHub::session(), logger, stop);
    }
}

// load may run twice, so it must cope with what a failed first run left behind. Errors from
// refetch or the second load go straight to the caller.
void loadWithOneRefetch(const fs::path& folder, std::span<const char* const> names, const AppLogger& logger,
                        const std::function<void()>& load, const std::function<void()>& refetch) {
    try {
        load();
        return;
    } catch (const std::exception& error) {
        if (DownloadUtils::isOfflineMode()) {
            logger.warning(std::string("Offline mode: aux assets failed to load and re-fetch blocked. ") + error.what());
            throw;
        }
        // A cancelled load says nothing about the files, so they are kept.
        if (isCancellationError(std::current_exception())) throw;
        logger.warning(std::string("Aux assets failed to load (") + error.what() + "); re-fetching");
    }
    // Without the removal, a refetch that skips existing files, as fetchAuxFiles does, would keep
    // the unreadable ones.
    for (const char* name : names) {
        std::error_code ignored;
        fs::remove(folder / name, ignored);
    }
    refetch();
    load();
}

}  // namespace ombrisonic::chatterbox_assets
