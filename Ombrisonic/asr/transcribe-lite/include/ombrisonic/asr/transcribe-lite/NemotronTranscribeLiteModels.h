#pragma once
// Everything the transcribe-lite engine reads from disk: the encoder and CTC
// head, the vocabulary and the mel front end's window and filter bank. An
// immutable value whose copies share the models; the static operations keep
// no state, block, and may run from any thread.

#include "ombrisonic/download/DownloadConfig.h"
#include "platform/ml/ComputeUnits.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelConfiguration.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ombrisonic {

struct NemotronTranscribeLiteModels {
    static constexpr std::size_t vocabularySize = 23862;
    static constexpr std::size_t melWindowSize = 400;
    static constexpr std::size_t melFilterbankSize = 128 * 257;

    std::shared_ptr<platform::ml::Model> encoder;  // "mel", "enc_len" -> "states"
    std::shared_ptr<platform::ml::Model> ctcHead;  // "states", "enc_len" -> "token_ids"
    std::vector<std::string> vocabulary;           // token id i is entry i
    std::vector<float> melWindow;                  // 400 values
    std::vector<float> melFilterbank;              // 128 rows of 257 weights, row-major

    // <models directory>/nemotron-3.5-transcribe-lite.
    static std::filesystem::path defaultModelFolder();
    // Fetches what is missing into the folder under `modelsDirectory` (the
    // package's models directory when absent) and loads it, with the loader's
    // recovery; its errors pass through.
    static NemotronTranscribeLiteModels downloadAndLoad(
        platform::ml::ComputeUnits computeUnits = platform::ml::ComputeUnits::cpuAndNeuralEngine,
        const ProgressHandler& progressHandler = {},
        const std::optional<std::filesystem::path>& modelsDirectory = std::nullopt);
    // From files on disk; ASRError(processingFailed) for a missing model, a
    // malformed vocabulary or table, or unexpected sizes.
    static NemotronTranscribeLiteModels load(
        const std::filesystem::path& folder,
        platform::ml::ComputeUnits computeUnits = platform::ml::ComputeUnits::cpuAndNeuralEngine);
    // `name` relative to the folder ("coreml/lite_encoder_w48.mlmodelc").
    static std::shared_ptr<platform::ml::Model> loadModel(const std::string& name, const std::filesystem::path& folder,
                                                          const platform::ml::ModelConfiguration& configuration);
    // A JSON array of strings; read and syntax errors pass through.
    static std::vector<std::string> loadVocabulary(const std::filesystem::path& file);
    // Raw little-endian float32 values, no header.
    static std::vector<float> loadFloatTable(const std::filesystem::path& file);
};

}  // namespace ombrisonic
