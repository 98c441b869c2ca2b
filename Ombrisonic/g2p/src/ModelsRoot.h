#pragma once
// Where the neural G2P models look for "kokoro/" when no folder is given.

#include <filesystem>
#include <optional>
#include <string>

namespace ombrisonic::g2pdetail {

// "Models" in the speech cache folder, created when missing; throws the file
// system's error when it cannot be made.
std::filesystem::path defaultModelsRoot();

// The given root, or defaultModelsRoot() (its error propagates).
std::filesystem::path resolvedModelsRoot(const std::optional<std::filesystem::path>& directory);

// The shared-instance key of a models root; see G2PModel::canonicalModelsDirectoryKey.
std::string modelsDirectoryKey(const std::optional<std::filesystem::path>& directory);

// Whether the process environment names a variable "CI" (any value).
bool runningUnderCi();

}  // namespace ombrisonic::g2pdetail
