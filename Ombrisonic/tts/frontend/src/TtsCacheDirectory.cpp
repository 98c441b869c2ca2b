#include "ombrisonic/tts/frontend/TtsCacheDirectory.h"

#include "ombrisonic/foundation/Folders.h"

#include <system_error>

namespace fs = std::filesystem;

namespace ombrisonic::TtsCacheDirectory {

fs::path ensure() {
    const fs::path base = cachesDirectory() / "ombrisonic";
    std::error_code ec;
    const auto status = fs::status(base, ec);
    if (fs::is_directory(status)) return base;
    if (fs::exists(status)) {
        // A file in its place must not be handed out as the cache folder.
        throw fs::filesystem_error("not a directory", base, std::make_error_code(std::errc::not_a_directory));
    }
    fs::create_directories(base);
    return base;
}

}  // namespace ombrisonic::TtsCacheDirectory
