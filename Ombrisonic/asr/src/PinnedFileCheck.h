#pragma once
// One file of a public export against its pin. Each gives why the file is not
// the pinned one, or "" when it is.
#include "ombrisonic/foundation/PublicModelExports.h"

#include <filesystem>
#include <string>

namespace ombrisonic::pincheck {

// Type, size and (config.json) content; reads no hash.
std::string quickMismatch(const std::filesystem::path& file, const PublicModelExports::PinnedFile& pin);
// quickMismatch, then the SHA-256 of the file's bytes.
std::string fullMismatch(const std::filesystem::path& file, const PublicModelExports::PinnedFile& pin);

}  // namespace ombrisonic::pincheck
