#pragma once
// The SenseVoice model set: preprocessor, encoder of one precision and vocabulary.
// A plain value; copies share the models. Thread-safe to read.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "ombrisonic/download/DownloadConfig.h"
#include "platform/ml/ML.h"

namespace ombrisonic {

enum class SenseVoiceEncoderPrecision { fp16, int8, fp32 };

std::string_view rawValue(SenseVoiceEncoderPrecision precision);
// Exactly "fp16", "int8" or "fp32"; nothing otherwise.
std::optional<SenseVoiceEncoderPrecision> senseVoiceEncoderPrecisionFromRawValue(std::string_view rawValue);

struct SenseVoiceModels {
    std::shared_ptr<platform::ml::Model> preprocessor;
    std::shared_ptr<platform::ml::Model> encoder;
    std::map<std::int64_t, std::string> vocabulary;

    // The preprocessor, the precision's encoder and "vocab.json".
    static std::set<std::string> requiredFiles(SenseVoiceEncoderPrecision precision);
    static bool modelsExist(const std::filesystem::path& folder, SenseVoiceEncoderPrecision precision);
    // The models root; the set's folder is its "sensevoice-small".
    static std::filesystem::path modelsRootDirectory();
    // Preprocessor on the CPU, encoder on CPU and Neural Engine (fp32: every unit). Throws
    // ASRError(processingFailed) for a missing model or an unreadable vocabulary form.
    static SenseVoiceModels load(const std::filesystem::path& folder, SenseVoiceEncoderPrecision precision);
    // Downloads what is missing (everything when forced); the model folder.
    static std::filesystem::path download(SenseVoiceEncoderPrecision precision, bool force = false,
                                          const ProgressHandler& progressHandler = {});
    static SenseVoiceModels downloadAndLoad(SenseVoiceEncoderPrecision precision,
                                            const ProgressHandler& progressHandler = {});
    // "vocab.json" as an array of strings (id = position) or an object of decimal keys.
    static std::map<std::int64_t, std::string> loadVocabulary(const std::filesystem::path& folder);
};

}  // namespace ombrisonic
