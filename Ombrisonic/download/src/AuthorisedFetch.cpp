#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/HttpHelpers.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/download/RepositoryLock.h"
#include "ombrisonic/download/RetryLoop.h"
#include "ombrisonic/foundation/Folders.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"

namespace fs = std::filesystem;

namespace ombrisonic::ModelHub {

std::string fetchFile(const std::string& url, const std::string& description, int maxAttempts, double minBackoff,
                      std::stop_token stop) {
    if (DownloadUtils::isOfflineMode()) throw DownloadError::networkDisabled("fetchFile(" + description + ")");
    const HttpRequest request = authorisedRequest(url, 1800);
    // What a failed attempt received is kept: the next one asks for the rest.
    PartialBody held;
    return DownloadUtils::withRetry(
        description, maxAttempts, DownloadUtils::logger(), minBackoff,
        [&](int attempt) {
            if (!held.bytes.empty()) {
                DownloadUtils::logger().info("Resuming " + description + " from byte " +
                                             std::to_string(held.bytes.size()) + " (attempt " +
                                             std::to_string(attempt) + ")");
            }
            return DownloadUtils::fetchFileAttempt(description, session(), request, held, stop);
        },
        stop);
}

HttpBody fetchWithAuth(const std::string& url, std::stop_token stop) {
    if (DownloadUtils::isOfflineMode()) throw DownloadError::networkDisabled("fetchWithAuth(" + url + ")");
    return session().data(authorisedRequest(url, 1800), std::move(stop));
}

void clearCache(Repo repo, const fs::path& directory) {
    const fs::path folder = directory / repo.folderName();
    RepositoryLock lock(folder);
    std::error_code ec;
    fs::remove_all(folder, ec);
}

void clearAllCaches() {
    std::error_code ec;
    try {
        fs::remove_all(MLModelConfigurationUtils::defaultModelsDirectory(), ec);
    } catch (const std::exception&) {
    }
    try {
        fs::remove_all(cachesDirectory() / "ombrisonic", ec);
    } catch (const std::exception&) {
    }
    DownloadUtils::logger().info("All model caches cleared");
}

}  // namespace ombrisonic::ModelHub
