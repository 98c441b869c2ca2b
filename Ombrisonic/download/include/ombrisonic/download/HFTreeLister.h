#pragma once
// Lists one folder of a hub repository at a revision, descending into the
// subfolders that the include test accepts and following "Link" pages.
// Stateless; concurrent listings share only the logger.

#include "ombrisonic/download/HttpHelpers.h"
#include "ombrisonic/download/HubSession.h"
#include "ombrisonic/download/RemoteFile.h"

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace ombrisonic::HFTreeLister {

// (repository path, is a folder) -> take it. Called once per entry, on the
// listing's thread.
using IncludeTest = std::function<bool(const std::string& path, bool isFolder)>;
// Fetches one page: body and response head.
using PageFetch = std::function<HttpBody(const std::string& url)>;

// Bounds that keep a misbehaving hub from looping or recursing forever.
inline constexpr int kMaxPagesPerFolder = 10000;
inline constexpr int kMaxFolderDepth = 64;

// Files in depth-first order (a subfolder's files where its entry stands).
// Throws ModelRegistry::Error, DownloadError (networkDisabled, rateLimited,
// htmlErrorResponse, invalidResponse, downloadFailed for another non-2xx
// status), nlohmann::json::parse_error or the transport's error.
std::vector<RemoteFile> listFiles(const std::string& repoId, const std::string& revision,
                                  const std::string& folderPath, const IncludeTest& include,
                                  const HubSession& session, std::stop_token stop = {});

// The same over any page fetch (tests and callers with their own transport).
std::vector<RemoteFile> listFilesWith(const std::string& repoId, const std::string& revision,
                                      const std::string& folderPath, const IncludeTest& include,
                                      const PageFetch& fetch);

// One page: GET with a 1800 s timeout and the bearer token. The status is
// not judged here.
HttpBody listTree(const std::string& url, const HubSession& session, std::stop_token stop = {});

}  // namespace ombrisonic::HFTreeLister
