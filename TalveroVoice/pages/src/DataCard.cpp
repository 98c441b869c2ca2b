/*
 * Gets the folders for model files and application data from the foundation library, so no path is
 * spelled out here.
 */
#include "talvero/pages/DataCard.h"

#include "ombrisonic/foundation/Folders.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"

namespace talvero::pages {

std::filesystem::path modelFilesFolder() { return ombrisonic::MLModelConfigurationUtils::defaultModelsDirectory(); }

std::filesystem::path applicationDataFolder() { return ombrisonic::applicationSupportDirectory(); }

}  // namespace talvero::pages
