/*
 * Locates the model folder, fetches what is absent and opens the set. load looks for the checked
 * paths and goes to the network only if one is missing; both branches end in open, which reads the
 * models and the tokenizer. Presence is all that the file tests establish: models are judged by
 * the shape check and the tokenizer by its constructor, while open does not read the speaker
 * samples.
 */
#include "ombrisonic/tts/neutts/NeuTtsModels.h"

#include "NeuTtsModelShapes.h"

#include "ombrisonic/download/AssetDownloader.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/HttpHelpers.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/foundation/Repo.h"
#include "ombrisonic/tts/frontend/TtsCacheDirectory.h"

#include <system_error>
#include <vector>

namespace ombrisonic {

namespace {

namespace fs = std::filesystem;
namespace NN = ModelNames::NeuTts;

const AppLogger& neuTtsModelsLogger() {
    static const AppLogger logger("NeuTtsModels");
    return logger;
}

// Paths relative to the repository folder. The speaker samples are listed too, so a folder that
// lacks just one of them still takes the download branch.
std::vector<std::string> neuTtsModelsCheckedPaths() {
    const auto& required = NN::requiredModels();
    std::vector<std::string> paths(required.begin(), required.end());
    paths.emplace_back(NN::tokenizerFile);
    for (const char* speaker : NeuTtsConstants::speakers) paths.push_back(std::string("samples/") + speaker + ".json");
    return paths;
}

}  // namespace

fs::path NeuTtsModels::defaultDirectory() {
    const fs::path directory = TtsCacheDirectory::ensure() / "Models";
    fs::create_directories(directory);
    return directory;
}

void NeuTtsModels::ensureSpeakerSamples(const fs::path& repoDir, std::stop_token stop) {
    const fs::path samples = repoDir / "samples";
    // Creates the repository folder as well when it is missing, so each destination has a parent
    // folder.
    fs::create_directories(samples);
    for (const char* speaker : NeuTtsConstants::speakers) {
        const std::string name = std::string("samples/") + speaker + ".json";
        const fs::path destination = repoDir / name;
        std::error_code error;
        // With an error code, exists returns false instead of throwing, so a path that cannot be
        // examined is treated as missing and fetched.
        if (fs::exists(destination, error)) continue;
        const std::string url = DownloadUtils::resolveURL(Repo::neuTts, "main", name);
        const std::string description = "neutts " + name;
        neuTtsModelsLogger().debug("Fetching " + description + " from " + url);
        const AssetDownloader::Descriptor descriptor{
            description, url, destination, false, AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter)};
        AssetDownloader::ensure(descriptor, ModelHub::session(), neuTtsModelsLogger(), stop);
    }
}

NeuTtsModels NeuTtsModels::open(const fs::path& repoDir, const NeuTtsGeometry& geometry) {
    using platform::ml::ComputeUnits;
    const auto loadModel = [&](const char* file, ComputeUnits units) {
        auto model = platform::ml::Model::load(repoDir / file, MLModelConfigurationUtils::defaultConfiguration(units));
        // The check runs before the model is handed out; if it throws, the model is released and
        // open fails as a whole.
        neutts_shapes::check(*model, file, geometry);
        return std::shared_ptr<const platform::ml::Model>(std::move(model));
    };
    // The set is filled locally and returned only when complete, so a failed load leaves no partly
    // opened set behind.
    NeuTtsModels models;
    models.prefill = loadModel(NN::prefillFile, ComputeUnits::all);
    models.decode = loadModel(NN::decodeFile, ComputeUnits::cpuAndGPU);
    models.codec = loadModel(NN::codecFile, ComputeUnits::cpuAndNeuralEngine);
    models.tokenizer = std::make_shared<const NeuTtsBpeTokenizer>(repoDir / NN::tokenizerFile);
    models.repoDir = repoDir;
    // Stored with the models because they were checked against it; code that sizes the caches
    // later must use the same values.
    models.geometry = geometry;
    return models;
}

NeuTtsModels NeuTtsModels::load(const std::optional<fs::path>& directory, const ProgressHandler& progressHandler,
                                std::stop_token stop, const NeuTtsGeometry& geometry) {
    const auto& logger = neuTtsModelsLogger();
    // The default is evaluated only when no directory is given, so a caller with its own folder
    // does not cause the cache folder to be created.
    const fs::path modelsDirectory = directory ? *directory : defaultDirectory();
    // Checks, samples and open all use this subfolder, whereas the hub download is given its
    // parent.
    const fs::path repoDir = modelsDirectory / Repo::neuTts.folderName();
    bool complete = true;
    for (const auto& path : neuTtsModelsCheckedPaths()) {
        std::error_code error;
        // One absent file is enough to start the download, so the search stops there.
        if (!fs::exists(repoDir / path, error)) {
            complete = false;
            break;
        }
    }
    if (complete) {
        logger.info("NeuTTS-2E assets found in cache at " + repoDir.string());
    } else {
        logger.info("Downloading NeuTTS-2E CoreML assets from HuggingFace\u2026");
        ModelHub::download(Repo::neuTts, modelsDirectory, std::nullopt, {}, DownloadConfig{1800, 1048576, 120, 4},
                           progressHandler, stop);
        // Runs after the hub download, so it requests only the samples still absent from the
        // folder. A failure in either step skips open.
        ensureSpeakerSamples(repoDir, stop);
    }
    return open(repoDir, geometry);
}

}  // namespace ombrisonic
