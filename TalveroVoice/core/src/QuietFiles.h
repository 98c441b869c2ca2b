#pragma once
// Temporary audio goes once used; a file already gone, or one that cannot be
// removed, is nothing to report.

#include <filesystem>
#include <system_error>

namespace talvero::detail {

inline void removeFileQuietly(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

}  // namespace talvero::detail
