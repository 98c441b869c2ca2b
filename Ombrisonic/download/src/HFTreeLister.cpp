/*
 * Lists the files of a repository by walking its folder tree depth first, one request at a time.
 * listFiles supplies a fetch function that goes through listTree and a session, while
 * listFilesWith accepts any fetch; both lead to listFolder, which follows the pages of one folder
 * and calls itself for subfolders. All levels append to the same result vector. An exception at
 * any level ends the whole walk, so the caller gets no partial list.
 */
#include "ombrisonic/download/HFTreeLister.h"

#include "CurlTransfer.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/IncludeRules.h"
#include "ombrisonic/foundation/ModelRegistry.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <set>

namespace ombrisonic::HFTreeLister {

namespace {

const AppLogger& logger() {
    static const AppLogger instance("HFTreeLister");
    return instance;
}

// A missing key, a non-number or a fractional value gives the fallback: 1024 and 1024.0 both give
// 1024, 1.5 does not.
int64_t wholeNumberOr(const nlohmann::json& entry, const char* key, int64_t fallback) {
    const auto it = entry.find(key);
    if (it == entry.end()) return fallback;
    if (it->is_number_integer()) {
        // An unsigned value above INT64_MAX would turn negative in the conversion below.
        if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return fallback;
        return it->get<int64_t>();
    }
    if (it->is_number_float()) {
        const double value = it->get<double>();
        // The limit lies just under 2^63, about 9.223e18, so the cast cannot overflow.
        if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 9.2e18) {
            return static_cast<int64_t>(value);
        }
    }
    return fallback;
}

// Once an "lfs" key is present, the top-level oid is not used, even when the LFS one is missing or
// malformed. In Git LFS that outer id hashes the small pointer file, so it would not match the
// downloaded content.
std::optional<RemoteFile::ContentID> contentIdOf(const nlohmann::json& entry) {
    if (const auto lfs = entry.find("lfs"); lfs != entry.end()) {
        if (lfs->is_object()) {
            const auto oid = lfs->find("oid");
            if (oid != lfs->end() && oid->is_string()) return RemoteFile::ContentID::lfsSHA256(oid->get<std::string>());
        }
        return std::nullopt;
    }
    const auto oid = entry.find("oid");
    if (oid != entry.end() && oid->is_string()) return RemoteFile::ContentID::gitBlobSHA1(oid->get<std::string>());
    return std::nullopt;
}

void listFolder(const std::string& repoId, const std::string& revision, const std::string& folderPath,
                const IncludeTest& include, const PageFetch& fetch, int depth, std::vector<RemoteFile>& result) {
    // The starting folder has depth 0, so a folder at exactly kMaxFolderDepth is still listed and
    // the next level down throws.
    if (depth > kMaxFolderDepth) {
        logger().warning("Listing of " + folderPath + " is nested more than " + std::to_string(kMaxFolderDepth) +
                         " folders deep; refusing to descend.");
        throw DownloadError::invalidResponse();
    }
    std::string pathText = "tree/" + revision;
    if (!folderPath.empty()) pathText += "/" + folderPath;
    std::optional<std::string> next = ModelRegistry::apiModels(repoId, pathText);
    const std::string where = folderPath.empty() ? "repo root" : folderPath;

    // Holds the page URLs of this folder alone; each recursive call starts with its own set and
    // its own page allowance.
    std::set<std::string> requested;
    while (next) {
        const std::string url = *next;
        // A repeated cursor would loop for good. The walk keeps the entries gathered so far and
        // goes on, unlike the page limit below, which throws.
        if (requested.count(url) > 0) {
            logger().warning("Pagination cursor for " + where + " repeats " + url + "; stopping after " +
                             std::to_string(requested.size()) + " page(s).");
            break;
        }
        // Checked before the URL is added, so kMaxPagesPerFolder pages are fetched and a further
        // one throws.
        if (static_cast<int>(requested.size()) >= kMaxPagesPerFolder) {
            logger().warning("Listing of " + where + " exceeded " + std::to_string(kMaxPagesPerFolder) + " pages.");
            throw DownloadError::invalidResponse();
        }
        requested.insert(url);
        const HttpBody page = fetch(url);
        const int status = page.response.statusCode;
        // Tested before the body is looked at, so a rate limit is reported as such, and counts as
        // transient, whatever text comes with it.
        if (status == 429 || status == 503) {
            const std::string subject = folderPath.empty() ? "listing files" : "listing files in " + folderPath;
            throw DownloadError::rateLimited(status,
                                             "Rate limited while " + subject + " (HTTP " + std::to_string(status) + ")");
        }
        if (status < 200 || status > 299) {
            // The error the body leads to may not name the status; the log does.
            logger().warning("Listing of " + where + " answered HTTP " + std::to_string(status) + " (" + url + ")");
        }
        // Runs ahead of the JSON parse, so an error it throws takes precedence over
        // invalidResponse.
        DownloadUtils::ensureNotHTML(page.bytes, folderPath);
        nlohmann::json body;
        try {
            body = nlohmann::json::parse(page.bytes);
        } catch (const nlohmann::json::exception& error) {
            logger().warning("Listing of " + where + " is not valid JSON: " + error.what());
            throw DownloadError::invalidResponse();
        }
        // This precedes the status check below, so a 404 whose body is a JSON object ends as
        // invalidResponse, not downloadFailed.
        if (!body.is_array()) throw DownloadError::invalidResponse();
        // The whole page is checked before any entry is used, so a malformed last entry throws
        // before a subfolder is requested.
        for (const auto& entry : body) {
            if (!entry.is_object()) throw DownloadError::invalidResponse();
        }
        // An error page is never taken for a listing, whatever its body.
        if (status < 200 || status > 299) {
            throw DownloadError::downloadFailed(url, std::make_exception_ptr(DomainError::httpStatus(status)));
        }
        for (const auto& entry : body) {
            const auto path = entry.find("path");
            const auto type = entry.find("type");
            // An object without a string path and type is skipped, and the rest of the page still
            // counts.
            if (path == entry.end() || type == entry.end() || !path->is_string() || !type->is_string()) continue;
            const std::string entryPath = path->get<std::string>();
            const std::string entryType = type->get<std::string>();
            if ((entryType == "directory" || entryType == "file") && !DownloadUtils::isSafeRepositoryPath(entryPath)) {
                // Such a path could lead a download outside its folder.
                logger().warning("Ignoring unsafe listing path " + entryPath + " in " + where);
                continue;
            }
            if (entryType == "directory") {
                // A refused folder is never requested, so nothing below it reaches include. An
                // accepted one is listed in full before the next entry, which puts its files ahead
                // of later siblings.
                if (include(entryPath, true)) listFolder(repoId, revision, entryPath, include, fetch, depth + 1, result);
            } else if (entryType == "file") {
                if (!include(entryPath, false)) continue;
                // A size of -1 means the listing gave no usable one.
                result.push_back(RemoteFile{entryPath, wholeNumberOr(entry, "size", -1), contentIdOf(entry)});
            }
        }
        next = DownloadUtils::nextPageURL(page.response);
    }
}

}  // namespace

std::vector<RemoteFile> listFilesWith(const std::string& repoId, const std::string& revision,
                                      const std::string& folderPath, const IncludeTest& include,
                                      const PageFetch& fetch) {
    std::vector<RemoteFile> result;
    listFolder(repoId, revision, folderPath, include, fetch, 0, result);
    return result;
}

// The lambda may hold references because listFilesWith has finished with it before this function
// returns.
std::vector<RemoteFile> listFiles(const std::string& repoId, const std::string& revision,
                                  const std::string& folderPath, const IncludeTest& include,
                                  const HubSession& session, std::stop_token stop) {
    return listFilesWith(repoId, revision, folderPath, include,
                         [&session, &stop](const std::string& url) { return listTree(url, session, stop); });
}

// The offline flag is read for each page, so switching it on during a walk stops the listing at
// its next request. The error names the URL's path, or the whole URL when it does not parse.
HttpBody listTree(const std::string& url, const HubSession& session, std::stop_token stop) {
    if (DownloadUtils::isOfflineMode()) {
        throw DownloadError::networkDisabled("listTree(" + detail::urlPath(url).value_or(url) + ")");
    }
    return session.data(ModelHub::authorisedRequest(url, 1800), std::move(stop));
}

}  // namespace ombrisonic::HFTreeLister
