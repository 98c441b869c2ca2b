/*
 * Loads ONNX models by name from a directory with the requested compute settings, and deletes
 * files or trees without reporting errors.
 */
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3ModelLoader.h"

#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Error.h"
#include "platform/ml/ModelConfiguration.h"

namespace ombrisonic {

KokoroAneV3LoadedModel loadOrCompileCoreMLModel(const std::filesystem::path& directory, const std::string& name,
                                                platform::ml::ComputeUnits computeUnits,
                                                bool allowLowPrecisionAccumulationOnGPU) {
    const auto file = directory / (name + ".onnx");
    std::error_code ec;
    // Checked before loading so that an absent file is reported under its model name. A path that
    // cannot be examined counts as absent too.
    if (!std::filesystem::is_regular_file(file, ec)) throw KokoroAneV3Error::missingModel(name);
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    configuration.allowLowPrecisionAccumulationOnGPU = allowLowPrecisionAccumulationOnGPU;
    return {platform::ml::Model::load(file, configuration), file};
}

// Removes a whole tree. The error code overload keeps file system errors from throwing, and the
// code is dropped, so callers cannot tell whether anything was left behind.
void removeItemQuietly(const std::filesystem::path& location) {
    std::error_code ec;
    std::filesystem::remove_all(location, ec);
}

}  // namespace ombrisonic
