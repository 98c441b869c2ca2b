/*
 * Obtains the two CTC models, mel spectrogram and audio encoder, and joins them with their
 * vocabulary. Loading and downloading both run the same two stages, mel first and encoder second,
 * and each stage asks ModelHub for one model with its own compute units. The stages report into
 * adjoining halves of one progress scale, so the caller sees a single run. Loading keeps the
 * returned models, while downloading drops them and hands back the folder.
 */
#include "ombrisonic/vocabulary/CtcModels.h"

#include "ombrisonic/asr/AsrModelsError.h"
#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/ModelNames.h"
#include "platform/ml/ComputeUnits.h"

#include <variant>

namespace ombrisonic {

namespace {

namespace fs = std::filesystem;
using platform::ml::ComputeUnits;

const AppLogger& ctcDownloadLogger() {
    static const AppLogger logger("CtcModels");
    return logger;
}

// The folder that holds `folder` ("/a/b/" and "/a/b" both give "/a").
fs::path ctcModelsRoot(const fs::path& folder) {
    // A trailing slash leaves an empty filename, so one parent_path() merely strips the slash and
    // the second one climbs. The relative-path test leaves a bare "/" as it is.
    const fs::path trimmed = !folder.has_filename() && folder.has_relative_path() ? folder.parent_path() : folder;
    return trimmed.parent_path();
}

// One model's load and its slice of the progress scale: a stage at fraction f reports base + f *
// span. The encoder stage at 0.4 therefore shows as 0.5 + 0.4 * 0.5 = 0.7.
struct CtcStage {
    const char* modelName;
    ComputeUnits computeUnits;
    double base;
    double span;
    bool last;
};

constexpr CtcStage kCtcMelStage{ModelNames::CTC::melSpectrogramPath, ComputeUnits::cpuOnly, 0.0, 0.5, false};
constexpr CtcStage kCtcEncoderStage{ModelNames::CTC::audioEncoderPath, ComputeUnits::cpuAndNeuralEngine, 0.5, 0.5,
                                    true};

// The stage's share of the caller's progress. Only the last stage lets the
// routine's closing report (compiling, no model name) through, so the caller
// sees one end at 1.0.
ProgressHandler ctcStageProgress(const CtcStage& stage, const ProgressHandler& handler) {
    // An empty handler stays empty, because a wrapper around it would throw std::bad_function_call
    // when invoked.
    if (!handler) return {};
    // Both values are captured by copy, so the returned handler does not depend on the lifetime of
    // the arguments.
    return [stage, handler](const DownloadProgress& progress) {
        const auto* compiling = std::get_if<DownloadPhase::Compiling>(&progress.phase.value);
        if (!stage.last && compiling && compiling->modelName.empty()) return;
        handler(DownloadProgress{stage.base + progress.fractionCompleted * stage.span, progress.phase});
    };
}

ModelDictionary loadCtcStage(const CtcStage& stage, CtcModelVariant variant, const fs::path& root,
                             const ProgressHandler& handler) {
    return ModelHub::loadModels(variant.repo(), {stage.modelName}, root, stage.computeUnits, std::nullopt,
                                DownloadConfig::defaultConfig(), ctcStageProgress(stage, handler));
}

}  // namespace

CtcModels CtcModels::load(const fs::path& directory, CtcModelVariant variant, const ProgressHandler& progressHandler) {
    const auto& logger = ctcDownloadLogger();
    logger.info("Loading CTC models (" + variant.displayName() + ") from: " + directory.string());
    // The stages take the parent folder as their root, whereas the vocabulary below is read from
    // `directory` itself.
    const fs::path root = ctcModelsRoot(directory);
    const fs::path repositoryFolder = root / variant.repo().folderName();
    const auto encoderConfiguration = defaultConfiguration();

    auto melModels = loadCtcStage(kCtcMelStage, variant, root, progressHandler);
    auto encoderModels = loadCtcStage(kCtcEncoderStage, variant, root, progressHandler);
    const auto mel = melModels.find(kCtcMelStage.modelName);
    const auto encoder = encoderModels.find(kCtcEncoderStage.modelName);
    // A missing entry and a null model are both treated as a failed load, so the constructor below
    // receives two usable pointers.
    if (mel == melModels.end() || !mel->second || encoder == encoderModels.end() || !encoder->second)
        throw AsrModelsError::loadingFailed("Failed to load CTC MelSpectrogram or AudioEncoder models");

    auto vocabulary = loadVocabulary(directory);
    logger.info("Successfully loaded CTC models (" + variant.displayName() + ") and vocabulary");
    return CtcModels(mel->second, encoder->second, encoderConfiguration, std::move(vocabulary), variant,
                     repositoryFolder);
}

fs::path CtcModels::download(const std::optional<fs::path>& directory, CtcModelVariant variant, bool force,
                             const ProgressHandler& progressHandler) {
    const auto& logger = ctcDownloadLogger();
    const fs::path target = directory ? *directory : defaultCacheDirectory(variant);
    logger.info("Preparing CTC models (" + variant.displayName() + ") at: " + target.string());
    const fs::path root = ctcModelsRoot(target);
    if (force) {
        std::error_code error;
        // symlink_status does not follow links, so a dangling link still counts as present and is
        // removed. A failed removal throws here, before either stage starts.
        if (fs::symlink_status(target, error).type() != fs::file_type::not_found) fs::remove_all(target);
    } else if (modelsExist(target)) {
        // This early return never calls the progress handler, so callers must not wait for a
        // closing report.
        logger.info("CTC models already present at: " + target.string());
        return target;
    }
    // The returned models are discarded; the calls are made for the files they leave under the
    // root.
    loadCtcStage(kCtcMelStage, variant, root, progressHandler);
    loadCtcStage(kCtcEncoderStage, variant, root, progressHandler);
    logger.info("Successfully downloaded CTC models (" + variant.displayName() + ")");
    return target;
}

CtcModels CtcModels::downloadAndLoad(const std::optional<fs::path>& directory, CtcModelVariant variant,
                                     const ProgressHandler& progressHandler) {
    // No separate download step is needed, since load makes the same stage calls as download.
    return load(directory ? *directory : defaultCacheDirectory(variant), variant, progressHandler);
}

}  // namespace ombrisonic
