#pragma once
// The Paraformer model set: preprocessor, encoder, CIF weights and decoder, and the vocabulary.
// An immutable value whose copies share the models; the static operations keep no state.

#include "ombrisonic/download/DownloadConfig.h"
#include "platform/ml/ML.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace ombrisonic {

enum class ParaformerPrecision { fp16, int8 };

std::string_view rawValue(ParaformerPrecision precision);
// Exactly "fp16" or "int8"; nothing otherwise.
std::optional<ParaformerPrecision> paraformerPrecisionFromRawValue(std::string_view rawValue);
std::string_view paraformerEncoderName(ParaformerPrecision precision);
std::string_view paraformerDecoderName(ParaformerPrecision precision);

struct ParaformerModels {
    using ModelPointer = std::shared_ptr<platform::ml::Model>;

    ModelPointer preprocessor;
    ModelPointer encoder;
    ModelPointer cifAlphas;
    ModelPointer decoder;
    std::map<std::int64_t, std::string> vocabulary;

    // The four models of the precision and "vocab.json".
    static std::set<std::string> requiredModelNames(ParaformerPrecision precision);
    // <models directory>/paraformer-large-zh.
    static std::filesystem::path modelFolder(const std::optional<std::filesystem::path>& modelsDirectory = std::nullopt);
    // Never throws.
    static bool modelsExist(const std::filesystem::path& folder, ParaformerPrecision precision);
    // Preprocessor on the CPU, the rest on CPU and Neural Engine. A model absent in both forms
    // throws ASRError(processingFailed) "Paraformer model not found: <name>"; a vocabulary that is
    // neither an array nor an object of strings throws ASRError(processingFailed); load errors pass through.
    static ParaformerModels load(const std::filesystem::path& folder, ParaformerPrecision precision);
    static ModelPointer loadModel(const std::string& name, const std::filesystem::path& folder,
                                  const platform::ml::ModelConfiguration& configuration);
    // Makes the folder complete for the precision and returns it; `force` deletes it first.
    static std::filesystem::path download(ParaformerPrecision precision, bool force = false,
                                          const ProgressHandler& progressHandler = {},
                                          const std::optional<std::filesystem::path>& modelsDirectory = std::nullopt);
    // Downloads what is missing, loads, and repairs the cache once when the load fails.
    static ParaformerModels downloadAndLoad(ParaformerPrecision precision, const ProgressHandler& progressHandler = {},
                                            const std::optional<std::filesystem::path>& modelsDirectory = std::nullopt);
};

}  // namespace ombrisonic
