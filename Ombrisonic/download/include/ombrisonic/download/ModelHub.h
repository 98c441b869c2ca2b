#pragma once
// The hub client's public entry: repository and subfolder downloads,
// in-memory fetches and cache clearing. Every call blocks the calling thread
// (run it off the user-interface thread) and ends early, with a cancellation
// error, when its stop token fires. Calls on one repository folder are
// serialised by its RepositoryLock; progress handlers may be called from
// worker threads.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/download/HubSession.h"
#include "ombrisonic/download/IncludeRules.h"
#include "ombrisonic/foundation/Repo.h"

#include <filesystem>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

namespace ombrisonic {

namespace ModelHub {

// The share of the progress range a repository download reports in: it ends
// at this fraction, and the loading that follows it reports the rest.
inline constexpr double kRepositoryDownloadShare = 0.5;

// Fills to/<folder name> with the files the repository's required names (for
// the variant) and `additionalModelNames` call for, reusing complete files.
// Progress runs from 0 to kRepositoryDownloadShare.
void download(Repo repo, const std::filesystem::path& to, const std::optional<std::string>& variant = std::nullopt,
              const std::set<std::string>& additionalModelNames = {},
              const DownloadConfig& config = DownloadConfig::defaultConfig(), const ProgressHandler& progressHandler = {},
              std::stop_token stop = {});

// Downloads the hub folder `subdirectory` of the repository into `to`, each
// file at to/<its repository path>, at most config.maxConcurrentFiles at once.
void download(Repo repo, const std::string& subdirectory, const std::filesystem::path& to,
              const DownloadConfig& config, const ProgressHandler& progressHandler = {},
              const DownloadUtils::SkipTest& shouldSkip = {}, std::stop_token stop = {});

// The subfolder download with a session of its own made from `sessionConfiguration`.
void downloadSubdirectory(Repo repo, const std::string& subdirectory, const std::filesystem::path& to,
                          const DownloadConfig& config, const ProgressHandler& progressHandler,
                          const DownloadUtils::SkipTest& shouldSkip,
                          const std::optional<SessionConfiguration>& sessionConfiguration, std::stop_token stop = {});

// A small file into memory (a vocabulary, a manifest) with retries; only a
// non-empty 2xx answer that is not an HTML page is accepted.
std::string fetchFile(const std::string& url, const std::string& description, int maxAttempts, double minBackoff,
                      std::stop_token stop = {});

// One authorised GET; body and response come back unjudged.
HttpBody fetchWithAuth(const std::string& url, std::stop_token stop = {});

// Removes directory/<folder name>; errors are ignored.
void clearCache(Repo repo, const std::filesystem::path& directory);

// Removes the models directory and the package's cache folder; errors are ignored.
void clearAllCaches();

}  // namespace ModelHub

namespace DownloadUtils {

// The repository download behind ModelHub::download: lists, adopts or resets
// the folder, fetches missing files one at a time with resume and retries,
// and fails with DownloadError::modelNotFound when a required name is still
// absent. `sessionConfiguration` gives the listings a session of their own.
void downloadRepo(Repo repo, const std::filesystem::path& directory, const std::optional<std::string>& variant,
                  const std::set<std::string>& additionalModelNames, const DownloadConfig& config,
                  const ProgressHandler& progressHandler,
                  const std::optional<SessionConfiguration>& sessionConfiguration, std::stop_token stop = {});

// The revision a repository is fetched at: its pin, after the registry's overrides.
std::string wantedRevision(Repo repo);

// The resolve URL of one repository file (its path percent-encoded).
// Throws ModelRegistry::Error when it is not a valid URL.
std::string resolveURL(Repo repo, const std::string& revision, const std::string& path);

}  // namespace DownloadUtils

}  // namespace ombrisonic
