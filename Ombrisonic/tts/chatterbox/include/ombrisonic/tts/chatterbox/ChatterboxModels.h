#pragma once
// Everything the multilingual engine holds in memory: four models, the
// tokenizer, the embedding tables and the default voice. Loaded once; read-only.

#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/tts/chatterbox/ChatterboxConstants.h"
#include "ombrisonic/tts/chatterbox/ChatterboxTables.h"
#include "ombrisonic/tts/chatterbox/ChatterboxTokenizer.h"

#include "platform/ml/ML.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>

namespace ombrisonic {

class ChatterboxModels {
public:
    using ModelPointer = std::shared_ptr<platform::ml::Model>;

    struct AuxAssets {
        std::shared_ptr<const ChatterboxTokenizer> tokenizer;
        std::shared_ptr<const ChatterboxTables> tables;
        std::shared_ptr<const ChatterboxTables::Vurer> voice;
    };

    // Downloads what is missing, loads the models, then the auxiliary files,
    // fetching those once more when they turn out unreadable.
    static ChatterboxModels load(const std::optional<std::filesystem::path>& directory = std::nullopt,
                                 const ProgressHandler& progressHandler = {}, std::stop_token stop = {},
                                 const ChatterboxGeometry& geometry = {});
    // The synthesis cache with "Models" appended, created when missing.
    static std::filesystem::path defaultModelsDirectory();
    // Tokenizer, tables and voice, checked against each other.
    static AuxAssets loadAuxAssets(const std::filesystem::path& modelFolder, const ChatterboxGeometry& geometry = {});
    // Downloads each auxiliary file that is not on disk.
    static void fetchAuxFiles(const std::filesystem::path& modelFolder, std::stop_token stop = {});

    ModelPointer prefill;
    ModelPointer decode;
    ModelPointer flow;
    ModelPointer vocoder;
    AuxAssets assets;
    std::filesystem::path repoDir;
    // The token model shape the models were checked against.
    ChatterboxGeometry geometry;
};

}  // namespace ombrisonic
