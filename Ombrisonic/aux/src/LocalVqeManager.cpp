/*
 * Loads the enhancement model for a chosen variant and chunk size and runs whole recordings
 * through it. The constructors differ in where the model comes from: the download cache, a given
 * folder or the caller. Processing a recording makes a fresh stream, feeds it all samples and
 * flushes it, so calls share the model but no recurrent state.
 */
#include "ombrisonic/aux/LocalVqe.h"

#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/foundation/Folders.h"
#include "ombrisonic/foundation/ModelNamesAuxiliary.h"
#include "ombrisonic/foundation/Repo.h"

#include <chrono>
#include <cstdio>

namespace ombrisonic {

LocalVqeManager::LocalVqeManager(LocalVqeConfig config, const ProgressHandler& progressHandler) : config_(config) {
    const auto start = std::chrono::steady_clock::now();
    const auto file = ModelNames::LocalVQE::modelFile(config_.variant, config_.chunk);
    const auto directory = applicationSupportDirectory() / "Ombrisonic" / "Models";
    auto models = ModelHub::loadModels(Repo::localVqe, {file}, directory, config_.computeUnits,
                                       ModelNames::LocalVQE::variantKey(config_.variant, config_.chunk),
                                       DownloadConfig::defaultConfig(), progressHandler);
    const auto found = models.find(file);
    // The map may lack the file or hold a null model; both end here, so model_ is set once this
    // constructor returns.
    if (found == models.end() || !found->second) throw LocalVqeError::modelLoadingFailed(file + " missing after download");
    model_ = found->second;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    logger_.info(std::string("LocalVQE ") + (config_.variant == LocalVqeVariant::v13 ? "v1.3" : "v1.2") + "/" + (config_.chunk == LocalVqeChunk::realtime16ms ? "16ms" : "256ms") + " loaded in " + std::string(seconds) + "s");
}

LocalVqeManager::LocalVqeManager(LocalVqeConfig config, const std::filesystem::path& modelDirectory) : config_(config) {
    const auto path = modelDirectory / ModelNames::LocalVQE::modelFile(config_.variant, config_.chunk);
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = config_.computeUnits;
    try {
        model_ = platform::ml::Model::load(path, configuration);
    } catch (const std::exception& error) {
        // Any load failure becomes a LocalVqeError that names the path, so callers have one error
        // type to catch.
        throw LocalVqeError::modelLoadingFailed(path.string() + ": " + error.what());
    }
}

// A null model is accepted here and reported by makeStream as notInitialized.
LocalVqeManager::LocalVqeManager(LocalVqeConfig config, std::shared_ptr<platform::ml::Model> model)
    : config_(config), model_(std::move(model)) {}

std::unique_ptr<LocalVqeStream> LocalVqeManager::makeStream() const {
    if (!model_) throw LocalVqeError::notInitialized();
    // The stream shares ownership of the model and so may outlive the manager. Its constructor
    // refuses a model whose input size differs from the configured chunk.
    return std::make_unique<LocalVqeStream>(model_, samplesPerCall(config_.chunk));
}

// enhance returns only what full model calls yield, less the output delay; flush supplies the
// rest, so the result is as long as mic. Inputs of unequal length are refused by enhance.
std::vector<float> LocalVqeManager::process(std::span<const float> mic, std::span<const float> reference) {
    auto stream = makeStream();
    auto output = stream->enhance(mic, reference);
    const auto rest = stream->flush();
    output.insert(output.end(), rest.begin(), rest.end());
    return output;
}

std::vector<float> LocalVqeManager::process(std::span<const float> mic) {
    // A silent reference of the same length, since enhance refuses unequal lengths.
    const std::vector<float> zeros(mic.size(), 0.0F);
    return process(mic, zeros);
}

std::vector<float> LocalVqeManager::process(const std::filesystem::path& micFile,
                                            const std::optional<std::filesystem::path>& referenceFile) {
    const auto mic = audioConverter_.resampleAudioFile(micFile);
    auto reference = referenceFile ? audioConverter_.resampleAudioFile(*referenceFile) : std::vector<float>{};
    // Cuts a longer reference and pads a shorter or absent one with silence to the length of the
    // microphone signal.
    reference.resize(mic.size(), 0.0F);
    return process(mic, reference);
}

}  // namespace ombrisonic
