/*
 * Loads the segmentation, embedding, PLDA-rho and filter-bank models plus the PLDA psi data from
 * one directory and returns them as a bundle, together with the time this took. Two ModelHub calls
 * share repo, root and variant and differ in file list and compute units. The dictionaries they
 * return go through one checked lookup that throws on a missing entry, so a caller gets either
 * four non-null models or an exception, not a half-filled bundle.
 */
#include "ombrisonic/diarization/offline/OfflineDiarizerModels.h"

#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/diarization/offline/PldaParameters.h"
#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "ombrisonic/foundation/ModelNamesDiarization.h"
#include "ombrisonic/foundation/Repo.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/ml/ComputeUnits.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace ombrisonic {

namespace {

namespace ml = platform::ml;
namespace names = ModelNames::OfflineDiarizer;

const AppLogger& offlineModelsLog() {
    static const AppLogger logger("OfflineDiarizerModels");
    return logger;
}

// Treats an absent key and a null pointer stored under the key alike: both throw modelNotLoaded.
// The detail text goes into the error and plays no part in the lookup.
std::shared_ptr<const ml::Model> offlineModelFrom(const ModelDictionary& models, const char* file,
                                                  const char* detail) {
    const auto found = models.find(file);
    if (found == models.end() || !found->second) throw OfflineDiarizationError::modelNotLoaded(detail);
    return found->second;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when one is added. The leading dot matches the literal ".cpuOnly" that load() logs for the
// filter bank.
std::string offlineComputeUnitsLabel(ml::ComputeUnits units) {
    switch (units) {
        case ml::ComputeUnits::cpuOnly:
        case ml::ComputeUnits::cpuAndGPU:
        case ml::ComputeUnits::all:
        case ml::ComputeUnits::cpuAndNeuralEngine:
            return "." + std::string(ml::computeUnitsName(units));
    }
    return ".unknown";
}

}  // namespace

std::filesystem::path OfflineDiarizerModels::defaultModelsDirectory() {
    return MLModelConfigurationUtils::defaultModelsDirectory();
}

OfflineDiarizerModels OfflineDiarizerModels::load(const std::optional<std::filesystem::path>& from,
                                                  const std::optional<ml::ModelConfiguration>& configuration,
                                                  const ProgressHandler& progressHandler, std::stop_token stop) {
    platform::checkCancellation(stop);
    const auto root = from.value_or(defaultModelsDirectory());
    offlineModelsLog().info("Loading offline diarization models from " + root.string());
    const auto start = std::chrono::steady_clock::now();
    // Of the whole configuration just the compute units are used; without one, the three main
    // models may run on all units.
    const auto units = configuration ? configuration->computeUnits : ml::ComputeUnits::all;
    const std::optional<std::string> variant = "offline";

    const auto main = ModelHub::loadModels(Repo::diarizer,
                                           {names::segmentationFile, names::embeddingFile, names::pldaRhoFile},
                                           root, units, variant, DownloadConfig::defaultConfig(), progressHandler,
                                           {}, stop);
    OfflineDiarizerModels models;
    models.segmentationModel = offlineModelFrom(main, names::segmentationFile, names::segmentation);
    models.embeddingModel = offlineModelFrom(main, names::embeddingFile, names::embedding);
    models.pldaRhoModel = offlineModelFrom(main, names::pldaRhoFile, names::pldaRho);

    // The filter bank is cheap and runs on the CPU whatever the others use.
    const auto features = ModelHub::loadModels(Repo::diarizer, {names::fbankFile}, root, ml::ComputeUnits::cpuOnly,
                                               variant, DownloadConfig::defaultConfig(), progressHandler, {}, stop);
    models.fbankModel = offlineModelFrom(features, names::fbankFile, names::fbank);
    platform::checkCancellation(stop);
    // The psi data is read from the same root as the models, and after both loadModels calls have
    // returned.
    models.pldaPsi = loadPldaPsi(root);
    // The interval runs from before the first loadModels call to after the psi read, so it is the
    // wall time of the whole load. A steady clock keeps it immune to system clock changes.
    models.compilationDuration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.3f", models.compilationDuration);
    offlineModelsLog().info(std::string("Offline diarization models ready (compile: ") + seconds +
                            "s, computeUnits: segmentation/embedding/plda=" + offlineComputeUnitsLabel(units) +
                            ", fbank=.cpuOnly)");
    return models;
}

}  // namespace ombrisonic
