#pragma once
// Temporary audio goes once used; a file already gone, or one that cannot be
// removed, is nothing to report.

#include <filesystem>
#include <system_error>
#include <vector>

namespace talvero::detail {

inline void removeFileQuietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

// Each in order; one that fails does not stop the others.
inline void removeFilesQuietly(const std::vector<std::filesystem::path>& files) {
    for (const auto& file : files) removeFileQuietly(file);
}

}  // namespace talvero::detail
