#pragma once
// The standard model configuration and the folder downloaded repositories live in.

#include "ombrisonic/foundation/Repo.h"

#include "platform/ml/ComputeUnits.h"
#include "platform/ml/ModelConfiguration.h"

#include <filesystem>
#include <optional>

namespace ombrisonic::MLModelConfigurationUtils {

// The given compute units with low-precision accumulation allowed.
platform::ml::ModelConfiguration defaultConfiguration(platform::ml::ComputeUnits computeUnits);

// applicationSupportDirectory()/Ombrisonic/Models, then the repository's
// folder name when one is given. Nothing is created. Thread-safe. Throws
// std::runtime_error when there is no home folder to derive it from.
std::filesystem::path defaultModelsDirectory(std::optional<Repo> repo = std::nullopt);

}  // namespace ombrisonic::MLModelConfigurationUtils
