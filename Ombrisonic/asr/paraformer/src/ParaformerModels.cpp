/*
 * Finds, downloads and loads the Paraformer models and their vocabulary from a models directory.
 * The precision selects the encoder and decoder files; the preprocessor, the weight model and the
 * vocabulary are shared. download only makes sure the files are there, load opens them from a
 * given folder, and downloadAndLoad joins both through ModelHub. All paths derive from one root,
 * either the caller's directory or the default one.
 */
#include "ombrisonic/asr/paraformer/ParaformerModels.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/sensevoice/SenseVoiceModels.h"
#include "ombrisonic/download/CacheInspection.h"
#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "ombrisonic/foundation/ModelNamesRecognition.h"
#include "ombrisonic/foundation/Repo.h"

#include <system_error>

namespace ombrisonic {

namespace {

namespace fs = std::filesystem;
namespace ml = platform::ml;
namespace PZ = ModelNames::ParaformerZh;

const AppLogger& paraformerModelsLogger() {
    static const AppLogger logger("ParaformerModels");
    return logger;
}

// An absent directory means the default one. An empty path that is present is used as given.
fs::path paraformerModelsRoot(const std::optional<fs::path>& modelsDirectory) {
    return modelsDirectory ? *modelsDirectory : MLModelConfigurationUtils::defaultModelsDirectory();
}

}  // namespace

std::string_view rawValue(ParaformerPrecision precision) {
    return precision == ParaformerPrecision::int8 ? "int8" : "fp16";
}

// Compares against rawValue itself, so reading and writing the names cannot drift apart. The match
// is exact: "INT8" gives nullopt. A new precision must be added to this list to be recognised.
std::optional<ParaformerPrecision> paraformerPrecisionFromRawValue(std::string_view text) {
    for (const auto precision : {ParaformerPrecision::fp16, ParaformerPrecision::int8}) {
        if (rawValue(precision) == text) return precision;
    }
    return std::nullopt;
}

std::string_view paraformerEncoderName(ParaformerPrecision precision) {
    return precision == ParaformerPrecision::int8 ? PZ::encoderInt8 : PZ::encoder;
}

std::string_view paraformerDecoderName(ParaformerPrecision precision) {
    return precision == ParaformerPrecision::int8 ? PZ::decoderInt8 : PZ::decoder;
}

// Names depend on the precision only for the encoder and decoder. A folder complete for int8 can
// therefore still count as incomplete for fp16.
std::set<std::string> ParaformerModels::requiredModelNames(ParaformerPrecision precision) {
    // Compiled and packaged forms are the same file here.
    return {PZ::preprocessorFile, std::string(paraformerEncoderName(precision)) + ".onnx", PZ::cifAlphasFile,
            std::string(paraformerDecoderName(precision)) + ".onnx", "vocab.json"};
}

// The repo's own folder below the models root, not the root itself. load expects this folder,
// while the ModelHub calls take the root.
fs::path ParaformerModels::modelFolder(const std::optional<fs::path>& modelsDirectory) {
    return paraformerModelsRoot(modelsDirectory) / Repo::paraformerLargeZh.folderName();
}

bool ParaformerModels::modelsExist(const fs::path& folder, ParaformerPrecision precision) {
    return DownloadUtils::missingFiles(folder, requiredModelNames(precision)).empty();
}

ParaformerModels::ModelPointer ParaformerModels::loadModel(const std::string& name, const fs::path& folder,
                                                           const ml::ModelConfiguration& configuration) {
    const fs::path file = folder / (name + ".onnx");
    // With an error code, exists returns false instead of throwing when the path cannot be
    // checked. Such a path is reported as a missing model, like a file that is not there.
    std::error_code error;
    if (!fs::exists(file, error)) throw ASRError::processingFailed("Paraformer model not found: " + name);
    return ml::Model::load(file, configuration);
}

// Needs all files in place and downloads nothing. The first missing model throws, so a caller gets
// either a complete set or an error.
ParaformerModels ParaformerModels::load(const fs::path& folder, ParaformerPrecision precision) {
    const auto cpu = MLModelConfigurationUtils::defaultConfiguration(ml::ComputeUnits::cpuOnly);
    const auto neural = MLModelConfigurationUtils::defaultConfiguration(ml::ComputeUnits::cpuAndNeuralEngine);
    ParaformerModels models;
    // The preprocessor is kept on the CPU; the other three models may also use the neural engine.
    models.preprocessor = loadModel(PZ::preprocessor, folder, cpu);
    models.encoder = loadModel(std::string(paraformerEncoderName(precision)), folder, neural);
    models.cifAlphas = loadModel(PZ::cifAlphas, folder, neural);
    models.decoder = loadModel(std::string(paraformerDecoderName(precision)), folder, neural);
    // The same two vocabulary forms as SenseVoice, with the same refusal.
    models.vocabulary = SenseVoiceModels::loadVocabulary(folder);
    paraformerModelsLogger().info("Loaded Paraformer (encoder/decoder: " + std::string(rawValue(precision)) +
                                  ", vocab: " + std::to_string(models.vocabulary.size()) + ")");
    return models;
}

// Returns the folder to pass to load, and skips the network if the files for this precision are
// already present.
fs::path ParaformerModels::download(ParaformerPrecision precision, bool force, const ProgressHandler& progressHandler,
                                    const std::optional<fs::path>& modelsDirectory) {
    const auto& logger = paraformerModelsLogger();
    const fs::path root = paraformerModelsRoot(modelsDirectory);
    // The root is resolved once and passed on, so the folder checked here lies under the same root
    // that ModelHub writes to.
    const fs::path folder = modelFolder(root);
    if (force) {
        std::error_code ignored;
        // Removes the whole repo folder, including files of the other precision. A failed removal
        // is ignored and the download still goes ahead.
        fs::remove_all(folder, ignored);
    } else if (modelsExist(folder, precision)) {
        logger.info("Paraformer models already present at: " + folder.string());
        return folder;
    }
    logger.info("Downloading Paraformer models from HuggingFace...");
    ModelHub::download(Repo::paraformerLargeZh, root, std::nullopt, {}, DownloadConfig::defaultConfig(),
                       progressHandler);
    logger.info("Successfully downloaded Paraformer models");
    return folder;
}

ParaformerModels ParaformerModels::downloadAndLoad(ParaformerPrecision precision,
                                                   const ProgressHandler& progressHandler,
                                                   const std::optional<fs::path>& modelsDirectory) {
    const fs::path root = paraformerModelsRoot(modelsDirectory);
    const fs::path folder = modelFolder(root);
    // Loading is passed as a callback, so loadWithRecovery decides when it runs. The callback
    // refers to locals of this function and must not outlive the call.
    return ModelHub::loadWithRecovery(Repo::paraformerLargeZh, root, requiredModelNames(precision), std::nullopt,
                                      DownloadConfig::defaultConfig(), progressHandler,
                                      [&] { return load(folder, precision); });
}

}  // namespace ombrisonic
