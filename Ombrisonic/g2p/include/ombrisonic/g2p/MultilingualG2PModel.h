#pragma once
// The multilingual byte-level G2P model: one word of one of nine languages ->
// phoneme characters, by an encoder-decoder over UTF-8 bytes (id = byte + 3)
// behind a language tag. Files in "<models root>/kokoro/":
// "MultilingualG2PEncoder.onnx", "MultilingualG2PDecoder.onnx". Shared
// process-wide per canonical models folder (the key of G2PModel); loads lazily.
//
// Thread-safe: one call at a time per instance (an internal mutex held across
// each call; nothing waits inside).

#include "ombrisonic/foundation/AppLogger.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ml {
class Model;
struct ModelRunStatistics;
}  // namespace platform::ml

namespace ombrisonic {

enum class MultilingualG2PLanguage {
    americanEnglish,
    britishEnglish,
    spanish,
    french,
    hindi,
    italian,
    japanese,
    brazilianPortuguese,
    mandarinChinese,
};

namespace MultilingualG2PLanguages {
// Every case, in declaration order.
const std::array<MultilingualG2PLanguage, 9>& allCases();
// "eng-us", "eng-uk", "spa", "fra", "hin", "ita", "jpn", "por-bz", "cmn".
std::string_view rawValue(MultilingualG2PLanguage language);
std::string_view charsiuCode(MultilingualG2PLanguage language);
// "<" code ">: ".
std::string prefix(MultilingualG2PLanguage language);
// Exactly one of the nine codes (case-sensitive), else nothing.
std::optional<MultilingualG2PLanguage> fromRawValue(std::string_view raw);
// The first two characters of a Kokoro voice name ("ff_siwis" -> french), else nothing.
std::optional<MultilingualG2PLanguage> fromKokoroVoice(std::string_view voice);
}  // namespace MultilingualG2PLanguages

class MultilingualG2PError : public std::runtime_error {
public:
    enum class Code { modelLoadFailed, encoderPredictionFailed, decoderPredictionFailed };

    static MultilingualG2PError modelLoadFailed(const std::string& detail);
    static MultilingualG2PError encoderPredictionFailed();
    static MultilingualG2PError decoderPredictionFailed();

    Code code() const noexcept { return code_; }

private:
    MultilingualG2PError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
    Code code_;
};

class MultilingualG2PModel {
public:
    static constexpr std::int32_t padTokenId = 0;
    static constexpr std::int32_t eosTokenId = 1;
    static constexpr std::int32_t byteOffset = 3;
    static constexpr int maxDecodeSteps = 128;

    static std::shared_ptr<MultilingualG2PModel> shared();
    // The registry's instance for G2PModel::canonicalModelsDirectoryKey(directory).
    static std::shared_ptr<MultilingualG2PModel> shared(const std::optional<std::filesystem::path>& directory);

    // No file access.
    explicit MultilingualG2PModel(std::optional<std::filesystem::path> modelsDirectory = std::nullopt);
    ~MultilingualG2PModel();
    MultilingualG2PModel(const MultilingualG2PModel&) = delete;
    MultilingualG2PModel& operator=(const MultilingualG2PModel&) = delete;

    const std::optional<std::filesystem::path>& modelsDirectory() const noexcept { return modelsDirectory_; }

    // Loads both models unless loaded. Throws MultilingualG2PError
    // modelLoadFailed; model-load errors pass through.
    void loadModels();
    void ensureModelsAvailable() { loadModels(); }

    // One phoneme character per element; nothing when the model produced no
    // valid UTF-8 text; present but empty when it produced only blanks. With
    // "CI" set, a failed load logs a warning and gives nothing.
    std::optional<std::vector<std::string>> phonemize(const std::string& word, MultilingualG2PLanguage language);

    bool isLoaded() const;
    // Calls into and time inside the two models since load (zero before).
    platform::ml::ModelRunStatistics runStatistics() const;

private:
    void loadModelsLocked();

    const std::optional<std::filesystem::path> modelsDirectory_;
    const AppLogger logger_;
    mutable std::mutex mutex_;
    std::shared_ptr<platform::ml::Model> encoder_;
    std::shared_ptr<platform::ml::Model> decoder_;
};

}  // namespace ombrisonic
