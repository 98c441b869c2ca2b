#pragma once
// The loaded Canary model set: preprocessor, encoder, decoder, projection and
// the token vocabulary. An immutable value whose copies share the models; the
// static operations keep no state, block, and may run from any thread.

#include "ombrisonic/asr/canary/CanaryConfig.h"
#include "ombrisonic/asr/streaming/Tokenizer.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelConfiguration.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace ombrisonic {

struct CanaryModels {
    using ModelPointer = std::shared_ptr<platform::ml::Model>;

    ModelPointer preprocessor;
    ModelPointer encoder;
    ModelPointer decoder;
    ModelPointer projection;
    std::shared_ptr<const Tokenizer> tokenizer;

    // <models directory>/canary-1b-v2.
    static std::filesystem::path defaultModelFolder();
    // Makes the model folder under `modelsDirectory` (the package's models
    // directory when absent) complete for the precision and returns it; a
    // complete folder is used as it is unless `force`, which deletes it first.
    // Download errors pass through.
    static std::filesystem::path download(CanaryPrecision precision, bool force = false,
                                          const ProgressHandler& progressHandler = {},
                                          const std::optional<std::filesystem::path>& modelsDirectory = std::nullopt);
    // Loads the four models and "vocab.json" from the folder. A model absent in
    // both forms throws ASRError(processingFailed) "Canary model not found: <name>";
    // load and vocabulary errors pass through.
    static CanaryModels load(const std::filesystem::path& folder, CanaryPrecision precision);
    static CanaryModels downloadAndLoad(CanaryPrecision precision, const ProgressHandler& progressHandler = {},
                                        const std::optional<std::filesystem::path>& modelsDirectory = std::nullopt);
    // Every required file of the precision is in the folder. Never throws.
    static bool modelsExist(const std::filesystem::path& folder, CanaryPrecision precision);
    static ModelPointer loadModel(const std::string& name, const std::filesystem::path& folder,
                                  const platform::ml::ModelConfiguration& configuration);
    // The compute units each model loads with for the precision.
    static platform::ml::ModelConfiguration preprocessorConfiguration();
    static platform::ml::ModelConfiguration encoderDecoderConfiguration(CanaryPrecision precision);
    static platform::ml::ModelConfiguration projectionConfiguration();
};

}  // namespace ombrisonic
