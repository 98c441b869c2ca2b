#pragma once
// Loading steps the streaming and the offline unified engines share.

#include "ombrisonic/foundation/UnifiedModelFamily.h"
#include "platform/ml/ML.h"

#include <filesystem>
#include <memory>

namespace ombrisonic {

class AppLogger;

// The int8 encoder has no plan for every unit at once: all units become CPU and Neural Engine.
platform::ml::ModelConfiguration unifiedEncoderConfiguration(UnifiedEncoderPrecision precision,
                                                             platform::ml::ModelConfiguration configuration);

// Loads an encoder; an int8 failure is logged with the advice to use fp16, then rethrown.
std::shared_ptr<platform::ml::Model> loadUnifiedEncoder(const std::filesystem::path& file,
                                                        UnifiedEncoderPrecision precision,
                                                        const platform::ml::ModelConfiguration& configuration,
                                                        AppLogger& logger);

// The one-element prompt input of a family that takes one; null otherwise.
std::shared_ptr<platform::ml::MultiArray> unifiedPromptArray(const UnifiedModelFamily& family);

}  // namespace ombrisonic
