#include "ombrisonic/tts/chatterbox/ChatterboxModels.h"

#include "ombrisonic/download/AssetDownloader.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/ErrorClassification.h"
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
namespace CB = ModelNames::Chatterbox;

const AppLogger& chatterboxModelsLogger() {
    static const AppLogger logger("ChatterboxModels");
    return logger;
}

}  // namespace

fs::path ChatterboxModels::defaultModelsDirectory() {
    const fs::path directory = TtsCacheDirectory::ensure() / "Models";
    fs::create_directories(directory);
    return directory;
}

ChatterboxModels::AuxAssets ChatterboxModels::loadAuxAssets(const fs::path& modelFolder,
                                                            const ChatterboxGeometry& geometry) {
    AuxAssets assets;
    auto tokenizer = std::make_shared<ChatterboxTokenizer>(modelFolder / CB::tokenizerFile);
    auto tables = std::make_shared<ChatterboxTables>(ChatterboxTables::load(modelFolder / CB::tablesFile));
    auto voice = std::make_shared<ChatterboxTables::Vurer>(ChatterboxTables::Vurer::load(modelFolder / CB::defaultVoiceFile));
    tables->validate(*voice, geometry.hiddenSize);
    tokenizer->validate(tables->textEmb.rows);
    assets.tokenizer = std::move(tokenizer);
    assets.tables = std::move(tables);
    assets.voice = std::move(voice);
    return assets;
}

void ChatterboxModels::fetchAuxFiles(const fs::path& modelFolder, std::stop_token stop) {
    for (const char* name : CB::auxFiles) {
        const fs::path destination = modelFolder / name;
        std::error_code error;
        if (fs::exists(destination, error)) continue;
        fs::create_directories(destination.parent_path());
        const std::string url = DownloadUtils::resolveURL(Repo::chatterbox, "main", name);
        chatterboxModelsLogger().debug(std::string("Fetching chatterbox ") + name + " from " + url);
        AssetDownloader::Descriptor descriptor{std::string("chatterbox ") + name, url, destination, false,
                                               AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter)};
        AssetDownloader::ensure(descriptor, ModelHub::session(), chatterboxModelsLogger(), stop);
    }
}

ChatterboxModels ChatterboxModels::load(const std::optional<fs::path>& directory,
                                        const ProgressHandler& progressHandler, std::stop_token stop,
                                        const ChatterboxGeometry& geometry) {
    const auto& logger = chatterboxModelsLogger();
    const fs::path modelsDirectory = directory ? *directory : defaultModelsDirectory();
    const fs::path modelFolder = modelsDirectory / Repo::chatterbox.folderName();

    std::vector<std::string> names(CB::requiredModels().begin(), CB::requiredModels().end());
    names.insert(names.end(), CB::auxFiles.begin(), CB::auxFiles.end());
    bool complete = true;
    for (const auto& name : names) {
        std::error_code error;
        if (!fs::exists(modelFolder / name, error)) {
            complete = false;
            break;
        }
    }
    if (complete) {
        logger.info("Chatterbox assets found in cache at " + modelFolder.string());
    } else {
        logger.info("Downloading Chatterbox Multilingual CoreML assets from HuggingFace\u2026");
        ModelHub::download(Repo::chatterbox, modelsDirectory, std::nullopt, {}, DownloadConfig{1800, 1048576, 120, 4},
                           progressHandler, stop);
        fetchAuxFiles(modelFolder, stop);
    }

    ChatterboxModels models;
    const auto loadModel = [&](const char* name) {
        return platform::ml::Model::load(
            modelFolder / name, MLModelConfigurationUtils::defaultConfiguration(platform::ml::ComputeUnits::cpuAndGPU));
    };
    models.prefill = loadModel(CB::prefillFile);
    models.decode = loadModel(CB::decodeFile);
    models.flow = loadModel(CB::flowFile);
    models.vocoder = loadModel(CB::vocoderFile);

    try {
        models.assets = loadAuxAssets(modelFolder, geometry);
    } catch (const std::exception& error) {
        if (DownloadUtils::isOfflineMode()) {
            logger.warning(std::string("Offline mode: aux assets failed to load and re-fetch blocked. ") + error.what());
            throw;
        }
        if (isCancellationError(std::current_exception())) throw;
        logger.warning(std::string("Aux assets failed to load (") + error.what() + "); re-fetching");
        for (const char* name : CB::auxFiles) {
            std::error_code ignored;
            fs::remove(modelFolder / name, ignored);
        }
        fetchAuxFiles(modelFolder, stop);
        models.assets = loadAuxAssets(modelFolder, geometry);
    }
    models.repoDir = modelFolder;
    return models;
}

}  // namespace ombrisonic
