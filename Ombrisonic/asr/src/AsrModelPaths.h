#pragma once
// Path helpers shared by the model-set sources.
#include <filesystem>
#include <string>

namespace ombrisonic::asrpaths {

// The folder without a trailing separator ("/a/b/" -> "/a/b").
inline std::filesystem::path withoutTrailingSeparator(const std::filesystem::path& folder) {
    if (!folder.has_filename() && folder.has_relative_path()) return folder.parent_path();
    return folder;
}

// The folder that holds `folder` (its last component removed).
inline std::filesystem::path modelsRoot(const std::filesystem::path& folder) {
    return withoutTrailingSeparator(folder).parent_path();
}

// True when anything (file, folder, link target) exists at the path.
inline bool itemExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}  // namespace ombrisonic::asrpaths
