/*
 * Supplies default settings for loading models and the folder they are kept in.
 */
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"

#include "ombrisonic/foundation/Folders.h"

namespace ombrisonic::MLModelConfigurationUtils {

platform::ml::ModelConfiguration defaultConfiguration(platform::ml::ComputeUnits computeUnits) {
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    return configuration;
}

// Builds a path below the user's data folder without creating it. Without a repo the result is the
// common parent; errors from the home folder lookup pass through to the caller.
std::filesystem::path defaultModelsDirectory(std::optional<Repo> repo) {
    std::filesystem::path directory = applicationSupportDirectory() / "Ombrisonic" / "Models";
    if (repo) directory /= repo->folderName();
    return directory;
}

}  // namespace ombrisonic::MLModelConfigurationUtils
