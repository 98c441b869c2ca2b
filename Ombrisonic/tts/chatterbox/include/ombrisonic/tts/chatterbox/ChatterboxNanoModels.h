#pragma once
// Everything the Nano engine holds in memory for one output capacity: four
// models, the byte-level tokenizer, the two embedding tables and the default
// voice. Loaded once; read-only.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/tts/chatterbox/ChatterboxConstants.h"
#include "ombrisonic/tts/chatterbox/ChatterboxNanoTokenizer.h"
#include "ombrisonic/tts/chatterbox/ChatterboxTables.h"

#include "platform/ml/ML.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>

namespace ombrisonic {

class ChatterboxNanoModels {
public:
    using ModelPointer = std::shared_ptr<platform::ml::Model>;

    struct AuxAssets {
        std::shared_ptr<const ChatterboxNanoTokenizer> tokenizer;
        std::shared_ptr<const ChatterboxTables::Nano> tables;
        std::shared_ptr<const ChatterboxTables::Vurer> voice;
    };

    static ChatterboxNanoModels load(const std::optional<std::filesystem::path>& directory,
                                     ChatterboxNanoOutputCapacity capacity, const ProgressHandler& progressHandler = {},
                                     std::stop_token stop = {},
                                     const ChatterboxGeometry& geometry = ChatterboxGeometry::nano());
    // The synthesis cache with "Models" appended, created when missing.
    static std::filesystem::path defaultModelsDirectory();
    static AuxAssets loadAuxAssets(const std::filesystem::path& modelFolder,
                                   const ChatterboxGeometry& geometry = ChatterboxGeometry::nano());
    static void fetchAuxFiles(const std::filesystem::path& modelFolder, std::stop_token stop = {});

    ModelPointer prefill;
    ModelPointer decode;
    ModelPointer flow;
    ModelPointer vocoder;
    ChatterboxNanoOutputCapacity capacity = ChatterboxNanoOutputCapacity::standard;
    AuxAssets assets;
    std::filesystem::path repoDir;
    // The token model shape the models were checked against.
    ChatterboxGeometry geometry = ChatterboxGeometry::nano();
};

}  // namespace ombrisonic
