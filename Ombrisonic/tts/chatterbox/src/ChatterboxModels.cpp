/*
 * Turns a folder on disk, or a fresh download, into a ready set of four networks plus tokenizer,
 * tables and voice. load picks the folder, downloads if anything is missing, loads and
 * shape-checks each network, and only then reads the auxiliary assets, which are checked against
 * each other. The geometry passed in drives both the token-model specs and the table checks and is
 * stored with the result, so later stages work with the same sizes. A failed shape check leaves
 * load by exception, so no half-filled set is returned.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxModels.h"

#include "ChatterboxAssetLoading.h"
#include "ChatterboxModelShapes.h"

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

// The tables are read before the tokenizer check because the row count of the text embedding is
// the upper limit for token ids. The result is filled only after both checks pass.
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
    chatterbox_assets::fetchAuxFiles(modelFolder, Repo::chatterbox, "chatterbox", CB::auxFiles, chatterboxModelsLogger(),
                                     stop);
}

ChatterboxModels ChatterboxModels::load(const std::optional<fs::path>& directory,
                                        const ProgressHandler& progressHandler, std::stop_token stop,
                                        const ChatterboxGeometry& geometry) {
    const auto& logger = chatterboxModelsLogger();
    const fs::path modelsDirectory = directory ? *directory : defaultModelsDirectory();
    const fs::path modelFolder = modelsDirectory / Repo::chatterbox.folderName();

    // One list joins networks and auxiliary files, so a single folder check decides whether
    // anything is downloaded.
    std::vector<std::string> names(CB::requiredModels().begin(), CB::requiredModels().end());
    names.insert(names.end(), CB::auxFiles.begin(), CB::auxFiles.end());
    if (chatterbox_assets::folderComplete(modelFolder, names)) {
        logger.info("Chatterbox assets found in cache at " + modelFolder.string());
    } else {
        logger.info("Downloading Chatterbox Multilingual CoreML assets from HuggingFace\u2026");
        ModelHub::download(Repo::chatterbox, modelsDirectory, std::nullopt, {}, DownloadConfig{1800, 1048576, 120, 4},
                           progressHandler, stop);
        // Has to come before the asset loading further down, which opens these files by name.
        fetchAuxFiles(modelFolder, stop);
    }

    ChatterboxModels models;
    const auto loadModel = [&](const char* name, const chatterbox_shapes::ModelSpec& spec) {
        auto model = platform::ml::Model::load(
            modelFolder / name, MLModelConfigurationUtils::defaultConfiguration(platform::ml::ComputeUnits::cpuAndGPU));
        // Checking at load time means a network with the wrong shapes stops here with an exception
        // instead of in the middle of a synthesis.
        chatterbox_shapes::checkModel(*model, spec);
        return model;
    };
    models.prefill = loadModel(CB::prefillFile, chatterbox_shapes::multilingualPrefill(geometry));
    models.decode = loadModel(CB::decodeFile, chatterbox_shapes::multilingualDecode(geometry));
    models.flow = loadModel(CB::flowFile, chatterbox_shapes::flow(ChatterboxConstants::flowTokenBucket,
                                                                  ChatterboxConstants::melFrameBucket));
    models.vocoder = loadModel(CB::vocoderFile, chatterbox_shapes::vocoder(ChatterboxConstants::melFrameBucket,
                                                                           ChatterboxConstants::hiftHarmonics));
    // Only the auxiliary files get a second chance through refetching; a network that fails its
    // check above ends load at once. The assignment happens after loadAuxAssets returns, so a
    // throwing first attempt leaves models.assets as it was.
    chatterbox_assets::loadWithOneRefetch(
        modelFolder, CB::auxFiles, logger, [&] { models.assets = loadAuxAssets(modelFolder, geometry); },
        [&] { fetchAuxFiles(modelFolder, stop); });
    models.repoDir = modelFolder;
    models.geometry = geometry;
    return models;
}

}  // namespace ombrisonic
