#pragma once
// The per-user cache base under which synthesis engines and phonemizers keep
// their models; each appends its own folders. Thread-safe.

#include <filesystem>

namespace ombrisonic::TtsCacheDirectory {

// The caches folder (Folders.h) + "ombrisonic", created with its parents when
// nothing exists there. Throws std::filesystem::filesystem_error when it
// cannot be created, or when something other than a folder is in its place.
std::filesystem::path ensure();

}  // namespace ombrisonic::TtsCacheDirectory
