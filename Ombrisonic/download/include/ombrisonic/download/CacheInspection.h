#pragma once
// Checks and repairs of one repository folder of the model cache. A compiled
// model is the single file "<Name>.onnx"; it is complete when it is a regular,
// non-empty file without a "<Name>.onnx.partial" beside it. Stateless; nothing
// here coordinates two callers working on one folder (see RepositoryLock.h).

#include "ombrisonic/download/RemoteFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic {

// A compiled model that is missing or unusable, with its path.
class ModelFileError : public std::runtime_error {
public:
    enum class Code : int { fileNoSuchFile = 4, fileReadCorruptFile = 259 };
    ModelFileError(Code code, std::filesystem::path path, const std::string& message);
    Code code() const { return code_; }
    const std::filesystem::path& path() const { return path_; }

private:
    Code code_;
    std::filesystem::path path_;
};

namespace DownloadUtils {

// True for a name that stands for a compiled model (ends in ".onnx").
bool isCompiledModelName(const std::string& name);

// The required names that are missing or unusable in `folder`, sorted ascending.
// A compiled model must pass validateCompiledModel and have no ".partial"
// companion; any other name needs an item (file or folder, links followed).
std::vector<std::string> missingRequiredFiles(const std::filesystem::path& folder,
                                              const std::set<std::string>& requiredNames);

// The names with no item in `folder`, sorted ascending.
std::vector<std::string> missingFiles(const std::filesystem::path& folder, const std::set<std::string>& names);

// Throws ModelFileError: fileNoSuchFile when nothing is at `model`,
// fileReadCorruptFile when it is not a regular file or is empty.
void validateCompiledModel(const std::filesystem::path& model, const std::string& name);

// Removes folder/n, folder/n.partial and folder/n.partial.etag for each name;
// failures other than not-found are logged, never reported.
void deleteCorruptedCacheEntries(const std::vector<std::string>& names, const std::filesystem::path& folder);

// Removes `folder` with its contents; failures are logged, never reported.
void deleteCorruptedCache(const std::filesystem::path& folder);

// Size in bytes (links resolved), or nothing when absent or unreadable.
std::optional<int64_t> fileSize(const std::filesystem::path& path);

// Makes `target` a folder. A plain file standing where a folder of the path
// should be is removed and replaced by a folder, but only strictly inside
// `boundary`: above it (or at it) a blocking file is an error, never removed.
// Throws std::filesystem::filesystem_error.
void ensureDirectoryExists(const std::filesystem::path& target, const std::filesystem::path& boundary);

// "path (actual/listed bytes)" for each listed file with a positive size whose
// local copy is smaller, sorted ascending; a missing file counts as 0 bytes.
std::vector<std::string> undersizedFiles(const std::vector<RemoteFile>& files, const std::filesystem::path& folder,
                                         const std::optional<std::string>& subfolder);

// `path` with "subfolder/" removed from its front when present.
std::string strippingSubfolder(const std::string& path, const std::optional<std::string>& subfolder);

}  // namespace DownloadUtils

}  // namespace ombrisonic
