/*
 * Builds the Nano model set for a chosen output capacity: find or download the folder, load and
 * check four networks, then read tokenizer, tables and voice. Capacity decides the download
 * variant, the flow and vocoder files and their bucket sizes, while prefill and decode use the
 * same files and specs for each capacity. Capacity and geometry are stored in the result because
 * the synthesizer derives its limits and buffer sizes from them.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxNanoModels.h"

#include "ChatterboxAssetLoading.h"
#include "ChatterboxModelShapes.h"
#include "SafetensorsFile.h"

#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/foundation/Repo.h"
#include "ombrisonic/tts/frontend/TtsCacheDirectory.h"

#include <vector>

namespace ombrisonic {

namespace {

namespace fs = std::filesystem;
namespace CN = ModelNames::ChatterboxNano;

const AppLogger& chatterboxNanoModelsLogger() {
    static const AppLogger logger("ChatterboxNanoModels");
    return logger;
}

}  // namespace

fs::path ChatterboxNanoModels::defaultModelsDirectory() {
    const fs::path directory = TtsCacheDirectory::ensure() / "Models";
    fs::create_directories(directory);
    return directory;
}

ChatterboxNanoModels::AuxAssets ChatterboxNanoModels::loadAuxAssets(const fs::path& modelFolder,
                                                                    const ChatterboxGeometry& geometry) {
    auto tokenizer = std::make_shared<ChatterboxNanoTokenizer>(modelFolder / CN::vocabFile, modelFolder / CN::mergesFile,
                                                               modelFolder / CN::addedTokensFile);
    auto tables = std::make_shared<ChatterboxTables::Nano>();
    {
        // The block ends the file object's life once both embedding tables are taken, before the
        // voice file is read.
        const auto file = SafetensorsFile::open(modelFolder / CN::tablesFile);
        tables->textEmb = file.table("text_emb");
        tables->speechEmb = file.table("speech_emb");
    }
    auto voice = std::make_shared<ChatterboxTables::Vurer>(ChatterboxTables::Vurer::load(modelFolder / CN::defaultVoiceFile));
    // The synthesizer copies hiddenSize floats from each embedding row and uses text ids as row
    // numbers of textEmb. Hence the width goes to the table check, and the row count becomes the
    // tokenizer's exclusive id limit.
    tables->validate(*voice, geometry.hiddenSize);
    tokenizer->validate(tables->textEmb.rows);
    // The braces fill AuxAssets by position, so tokenizer, tables and voice have to stay in the
    // order its members are declared.
    return {std::move(tokenizer), std::move(tables), std::move(voice)};
}

// Serves both the first fetch and the refetch after a failed asset load, so the two draw on the
// same repo and file list.
void ChatterboxNanoModels::fetchAuxFiles(const fs::path& modelFolder, std::stop_token stop) {
    chatterbox_assets::fetchAuxFiles(modelFolder, Repo::chatterboxNano, "chatterbox-nano", CN::auxFiles,
                                     chatterboxNanoModelsLogger(), stop);
}

ChatterboxNanoModels ChatterboxNanoModels::load(const std::optional<fs::path>& directory,
                                                ChatterboxNanoOutputCapacity capacity,
                                                const ProgressHandler& progressHandler, std::stop_token stop,
                                                const ChatterboxGeometry& geometry) {
    const auto& logger = chatterboxNanoModelsLogger();
    const fs::path modelsDirectory = directory ? *directory : defaultModelsDirectory();
    const fs::path modelFolder = modelsDirectory / Repo::chatterboxNano.folderName();
    const bool extended = capacity == ChatterboxNanoOutputCapacity::extended;

    // The network list depends on capacity, so a folder filled for one capacity can still count as
    // incomplete for the other and start a download.
    const auto required = CN::requiredModels(capacity);
    std::vector<std::string> names(required.begin(), required.end());
    names.insert(names.end(), CN::auxFiles.begin(), CN::auxFiles.end());
    if (chatterbox_assets::folderComplete(modelFolder, names)) {
        logger.info("Chatterbox Nano assets found in cache at " + modelFolder.string());
    } else {
        logger.info("Downloading Chatterbox Nano CoreML assets from HuggingFace\u2026");
        ModelHub::download(Repo::chatterboxNano, modelsDirectory,
                           extended ? std::optional<std::string>("extended") : std::nullopt, {},
                           DownloadConfig{1800, 1048576, 120, 4}, progressHandler, stop);
        fetchAuxFiles(modelFolder, stop);
    }

    ChatterboxNanoModels models;
    models.capacity = capacity;
    const auto loadModel = [&](const char* name, const chatterbox_shapes::ModelSpec& spec) {
        auto model = platform::ml::Model::load(
            modelFolder / name, MLModelConfigurationUtils::defaultConfiguration(platform::ml::ComputeUnits::cpuAndGPU));
        chatterbox_shapes::checkModel(*model, spec);
        return model;
    };
    // One frame count feeds both specs below, because the mel that the flow produces is what the
    // vocoder reads.
    const auto frames = melFrameBucket(capacity);
    models.prefill = loadModel(CN::prefillFile, chatterbox_shapes::nanoPrefill(geometry));
    models.decode = loadModel(CN::decodeFile, chatterbox_shapes::nanoDecode(geometry));
    models.flow = loadModel(extended ? CN::flowFileExtended : CN::flowFile,
                            chatterbox_shapes::flow(flowTokenBucket(capacity), frames));
    models.vocoder = loadModel(extended ? CN::vocoderFileExtended : CN::vocoderFile,
                               chatterbox_shapes::vocoder(frames, ChatterboxNanoConstants::hiftHarmonics));
    // The callback assigns models.assets as a whole, so after a refetch the same load can run
    // again from the start. The networks loaded above are not touched by the retry.
    chatterbox_assets::loadWithOneRefetch(
        modelFolder, CN::auxFiles, logger, [&] { models.assets = loadAuxAssets(modelFolder, geometry); },
        [&] { fetchAuxFiles(modelFolder, stop); });
    models.repoDir = modelFolder;
    models.geometry = geometry;
    return models;
}

}  // namespace ombrisonic
