/*
 * Finds, fetches and loads the model files of one Canary variant. Control runs from the models
 * root to the repo's folder under it, then to a presence check or a download, and last to loading
 * the parts into one CanaryModels value. The precision picks the encoder and decoder files and
 * their compute units, so download and load must be given the same one. Nothing is cached between
 * calls: a second load reads the files again.
 */
#include "ombrisonic/asr/canary/CanaryModels.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "ombrisonic/foundation/ModelNamesRecognition.h"
#include "ombrisonic/foundation/Repo.h"

#include <system_error>

namespace ombrisonic {

namespace {

namespace fs = std::filesystem;
using platform::ml::ComputeUnits;

const AppLogger& canaryModelsLogger() {
    static const AppLogger logger("CanaryModels");
    return logger;
}

fs::path canaryModelFolder(const fs::path& modelsDirectory) {
    return modelsDirectory / Repo::canary1bV2.folderName();
}

}  // namespace

fs::path CanaryModels::defaultModelFolder() {
    return canaryModelFolder(MLModelConfigurationUtils::defaultModelsDirectory());
}

platform::ml::ModelConfiguration CanaryModels::preprocessorConfiguration() {
    return MLModelConfigurationUtils::defaultConfiguration(ComputeUnits::cpuOnly);
}

// The int8 pair runs on the CPU alone; the other precisions may also use the Neural Engine.
platform::ml::ModelConfiguration CanaryModels::encoderDecoderConfiguration(CanaryPrecision precision) {
    return MLModelConfigurationUtils::defaultConfiguration(
        precision == CanaryPrecision::int8 ? ComputeUnits::cpuOnly : ComputeUnits::cpuAndNeuralEngine);
}

platform::ml::ModelConfiguration CanaryModels::projectionConfiguration() {
    return MLModelConfigurationUtils::defaultConfiguration(ComputeUnits::cpuAndNeuralEngine);
}

// Looks at presence only and stops at the first name that is absent. The contents of the files are
// not read.
bool CanaryModels::modelsExist(const fs::path& folder, CanaryPrecision precision) {
    for (const std::string& name : ModelNames::Canary::requiredModels(precision)) {
        // The error_code overload keeps exists from throwing, so a path that can't be examined
        // counts as missing.
        std::error_code error;
        if (!fs::exists(folder / name, error)) return false;
    }
    return true;
}

fs::path CanaryModels::download(CanaryPrecision precision, bool force, const ProgressHandler& progressHandler,
                                const std::optional<fs::path>& modelsDirectory) {
    const auto& logger = canaryModelsLogger();
    const fs::path root = modelsDirectory ? *modelsDirectory : MLModelConfigurationUtils::defaultModelsDirectory();
    const fs::path folder = canaryModelFolder(root);
    // A forced download removes the whole repo folder, including files of other precisions kept
    // there, and skips the presence check.
    if (force) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    } else if (modelsExist(folder, precision)) {
        logger.info("Canary models already present at: " + folder.string());
        return folder;
    }
    logger.info("Downloading Canary models (" + std::string(rawValue(precision)) + ") from HuggingFace...");
    // The hub is given the root, while the caller gets the repo folder below it, so both must
    // derive that folder from the same Repo entry.
    ModelHub::download(Repo::canary1bV2, root, std::string(rawValue(precision)), {}, DownloadConfig::defaultConfig(),
                       progressHandler);
    logger.info("Successfully downloaded Canary models");
    return folder;
}

CanaryModels::ModelPointer CanaryModels::loadModel(const std::string& name, const fs::path& folder,
                                                   const platform::ml::ModelConfiguration& configuration) {
    // Compiled and packaged forms are the same file here.
    const fs::path file = folder / (name + ".onnx");
    std::error_code error;
    if (!fs::exists(file, error)) throw ASRError::processingFailed("Canary model not found: " + name);
    return platform::ml::Model::load(file, configuration);
}

// Preprocessor and projection have one file for all precisions; only encoder and decoder names
// vary. A missing file throws, so a partly filled set is not returned.
CanaryModels CanaryModels::load(const fs::path& folder, CanaryPrecision precision) {
    CanaryModels models;
    models.preprocessor = loadModel("Preprocessor", folder, preprocessorConfiguration());
    models.encoder = loadModel(std::string(canaryEncoderName(precision)), folder, encoderDecoderConfiguration(precision));
    models.decoder = loadModel(std::string(canaryDecoderName(precision)), folder, encoderDecoderConfiguration(precision));
    models.projection = loadModel("Projection", folder, projectionConfiguration());
    // Held through a shared pointer to const, so copies of the returned set share one vocabulary.
    models.tokenizer = std::make_shared<const Tokenizer>(folder / "vocab.json");
    canaryModelsLogger().info("Loaded Canary (encoder/decoder: " + std::string(rawValue(precision)) + ")");
    return models;
}

// Passes force as false, so files already on disk are used without a new download.
CanaryModels CanaryModels::downloadAndLoad(CanaryPrecision precision, const ProgressHandler& progressHandler,
                                           const std::optional<fs::path>& modelsDirectory) {
    return load(download(precision, false, progressHandler, modelsDirectory), precision);
}

}  // namespace ombrisonic
