#pragma once
// The one model loader of the v3 runtime. A package is one "Name.onnx" file,
// so there is nothing to compile: the file is loaded or reported missing.

#include "platform/ml/ComputeUnits.h"
#include "platform/ml/Model.h"

#include <filesystem>
#include <memory>
#include <string>

namespace ombrisonic {

struct KokoroAneV3LoadedModel {
    std::shared_ptr<platform::ml::Model> model;
    std::filesystem::path location;  // the file loaded
};

// directory/name.onnx. Throws KokoroAneV3Error missingModel(name) when it is
// absent; a load error passes through and the file is left in place (it is
// the verified download; the asset check repairs a damaged one by digest).
KokoroAneV3LoadedModel loadOrCompileCoreMLModel(const std::filesystem::path& directory, const std::string& name,
                                                platform::ml::ComputeUnits computeUnits,
                                                bool allowLowPrecisionAccumulationOnGPU);

// Deletes a file or directory tree; errors are ignored.
void removeItemQuietly(const std::filesystem::path& location);

}  // namespace ombrisonic
