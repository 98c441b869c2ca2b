/*
 * Finds the folder that holds the models and turns it into a string key, so that different
 * spellings of one path compare equal.
 */
#include "ModelsRoot.h"

#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/tts/frontend/TtsCacheDirectory.h"

#include <system_error>

namespace ombrisonic::g2pdetail {

std::filesystem::path defaultModelsRoot() { return TtsCacheDirectory::ensure() / "Models"; }

std::filesystem::path resolvedModelsRoot(const std::optional<std::filesystem::path>& directory) {
    return directory ? *directory : defaultModelsRoot();
}

std::string modelsDirectoryKey(const std::optional<std::filesystem::path>& directory) {
    std::filesystem::path root;
    try {
        root = resolvedModelsRoot(directory);
    } catch (...) {
        // A root that cannot be had gives an empty key instead of an exception.
        return {};
    }
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(root, error);
    if (error) absolute = root;
    absolute = absolute.lexically_normal();
    // Links in the part of the path that exists are resolved, and a missing tail is allowed. Each
    // step that fails keeps the path of the step before.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    if (error) resolved = absolute;
    // "a/b/" and "a/b" name one folder.
    if (!resolved.has_filename() && resolved.has_relative_path()) resolved = resolved.parent_path();
    return resolved.string();
}

bool runningUnderCi() { return environmentValue("CI").has_value(); }

}  // namespace ombrisonic::g2pdetail
