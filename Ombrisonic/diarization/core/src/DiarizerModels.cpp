/*
 * Obtains the segmentation and embedding models and returns them together with the seconds this
 * took. One path goes through ModelHub: download does the work, and downloadIfNeeded and the
 * directory form of load forward to it. The other path loads two given model files directly,
 * without the hub. Both fall back to defaultConfiguration when the caller passes none.
 */
#include "ombrisonic/diarization/DiarizerModels.h"

#include "ombrisonic/diarization/DiarizerTypes.h"
#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "ombrisonic/foundation/ModelNamesDiarization.h"
#include "ombrisonic/foundation/Repo.h"

#include <chrono>

namespace ombrisonic {

namespace {
namespace ml = platform::ml;

const AppLogger& diarizerModelsLog() {
    // Built on first use and then shared by all calls; C++ makes this initialization thread-safe.
    static const AppLogger logger("DiarizerModels");
    return logger;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

// These names are both the request to the hub and the keys that download looks up afterwards, so
// the two must change together.
const std::vector<std::string>& DiarizerModels::requiredModelNames() {
    static const std::vector<std::string> names{ModelNames::Diarizer::segmentationFile,
                                                ModelNames::Diarizer::embeddingFile};
    return names;
}

ml::ModelConfiguration DiarizerModels::defaultConfiguration() {
    ml::ModelConfiguration configuration;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    // When CI is present in the environment the GPU is left out; otherwise all compute units may
    // be used.
    configuration.computeUnits =
        environmentValue("CI").has_value() ? ml::ComputeUnits::cpuAndNeuralEngine : ml::ComputeUnits::all;
    return configuration;
}

std::filesystem::path DiarizerModels::defaultModelsDirectory() {
    return MLModelConfigurationUtils::defaultModelsDirectory(Repo::diarizer);
}

DiarizerModels DiarizerModels::download(const std::optional<std::filesystem::path>& to,
                                        const std::optional<ml::ModelConfiguration>& configuration,
                                        const ProgressHandler& progressHandler) {
    diarizerModelsLog().info("Checking for diarizer models...");
    const auto start = std::chrono::steady_clock::now();
    // The hub is given the parent of this folder: for /data/models/diarizer it gets /data/models,
    // and the last component is not passed on.
    const auto folder = to.value_or(defaultModelsDirectory());
    // Only computeUnits is handed to the hub. Other settings, such as
    // allowLowPrecisionAccumulationOnGPU, are used by the overload that loads from two paths.
    const auto config = configuration.value_or(defaultConfiguration());
    const auto& names = requiredModelNames();
    // The recovery policy (offline, cancellation, transient errors, one repair) lives in the hub.
    auto models = ModelHub::loadModels(Repo::diarizer, names, folder.parent_path(), config.computeUnits, std::nullopt,
                                       DownloadConfig::defaultConfig(), progressHandler);
    const auto segmentation = models.find(ModelNames::Diarizer::segmentationFile);
    const auto embedding = models.find(ModelNames::Diarizer::embeddingFile);
    // A missing entry and a null model are both treated as failure, so the result never carries a
    // null model from here. The end check comes first because an end iterator must not be
    // dereferenced.
    if (segmentation == models.end() || !segmentation->second || embedding == models.end() || !embedding->second) {
        throw DiarizerError::modelDownloadFailed();
    }
    return DiarizerModels{segmentation->second, embedding->second, secondsSince(start)};
}

DiarizerModels DiarizerModels::downloadIfNeeded(const std::optional<std::filesystem::path>& to,
                                                const std::optional<ml::ModelConfiguration>& configuration,
                                                const ProgressHandler& progressHandler) {
    // Adds no check of its own, so it behaves exactly like download.
    return download(to, configuration, progressHandler);
}

DiarizerModels DiarizerModels::load(const std::optional<std::filesystem::path>& from,
                                    const std::optional<ml::ModelConfiguration>& configuration,
                                    const ProgressHandler& progressHandler) {
    // The default directory is filled in here, though download would choose the same one for an
    // empty value.
    return download(from.value_or(defaultModelsDirectory()), configuration, progressHandler);
}

DiarizerModels DiarizerModels::load(const std::filesystem::path& localSegmentationModel,
                                    const std::filesystem::path& localEmbeddingModel,
                                    const std::optional<ml::ModelConfiguration>& configuration) {
    diarizerModelsLog().info("Loading predownloaded models");
    const auto config = configuration.value_or(defaultConfiguration());
    // Timing starts once the configuration is settled, so it covers just the two loads, which run
    // one after the other with the same settings.
    const auto start = std::chrono::steady_clock::now();
    auto segmentation = ml::Model::load(localSegmentationModel, config);
    auto embedding = ml::Model::load(localEmbeddingModel, config);
    return DiarizerModels{std::move(segmentation), std::move(embedding), secondsSince(start)};
}

}  // namespace ombrisonic
