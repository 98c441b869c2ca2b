#pragma once
// The loading steps both Chatterbox model sets share: the cache check, the
// auxiliary files fetched one by one, and one delete-and-refetch when the
// assets turn out unreadable.

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Repo.h"

#include <filesystem>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace ombrisonic::chatterbox_assets {

// True when every name exists under the folder.
bool folderComplete(const std::filesystem::path& folder, const std::vector<std::string>& names);

// Downloads each missing file from the repository's "main"; the description is
// descriptionPrefix + " " + name. Throws on the first failure.
void fetchAuxFiles(const std::filesystem::path& folder, Repo repo, const std::string& descriptionPrefix,
                   std::span<const char* const> names, const AppLogger& logger, std::stop_token stop);

// Runs load; on failure (not offline, not cancelled) deletes the files, runs
// refetch and load once more.
void loadWithOneRefetch(const std::filesystem::path& folder, std::span<const char* const> names,
                        const AppLogger& logger, const std::function<void()>& load,
                        const std::function<void()>& refetch);

}  // namespace ombrisonic::chatterbox_assets
