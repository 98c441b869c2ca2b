#include "PinnedFileCheck.h"

#include "ombrisonic/asr/PublicExportSet.h"
#include "ombrisonic/download/RevisionMarker.h"

#include <system_error>

namespace ombrisonic::pincheck {

namespace fs = std::filesystem;

std::string quickMismatch(const fs::path& file, const PublicModelExports::PinnedFile& pin) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return "it is not a file";
    if (pin.sha256.empty()) {
        return PublicExportSet::configMatches(file) ? "" : "its content is not the export's configuration";
    }
    const auto size = fs::file_size(file, error);
    if (error) return "it cannot be read";
    if (static_cast<std::int64_t>(size) != pin.size) {
        return std::to_string(size) + " bytes, pinned " + std::to_string(pin.size);
    }
    return "";
}

std::string fullMismatch(const fs::path& file, const PublicModelExports::PinnedFile& pin) {
    std::string mismatch = quickMismatch(file, pin);
    if (!mismatch.empty() || pin.sha256.empty()) return mismatch;
    std::string digest;
    try {
        digest = DownloadUtils::fileSHA256Hex(file);
    } catch (const std::exception&) {
        return "it cannot be read";
    }
    if (digest != pin.sha256) return "SHA-256 " + digest + ", pinned " + pin.sha256;
    return "";
}

}  // namespace ombrisonic::pincheck
