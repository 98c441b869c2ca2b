#pragma once
// The neural English G2P model: one written word -> phoneme symbols, by a
// small encoder-decoder over graphemes. Files in "<models root>/kokoro/":
// "g2p_vocab.json", "G2PEncoder.onnx", "G2PDecoder.onnx". Shared process-wide
// per canonical models folder; loads lazily, once.
//
// Thread-safe: one call at a time per instance (an internal mutex held across
// loadModels and phonemize; neither waits on anything inside).

#include "ombrisonic/foundation/AppLogger.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::ml {
class Model;
struct ModelRunStatistics;
}  // namespace platform::ml

namespace ombrisonic {

class G2PModelError : public std::runtime_error {
public:
    enum class Code { vocabLoadFailed, modelLoadFailed, encoderPredictionFailed, decoderPredictionFailed };

    static G2PModelError vocabLoadFailed(const std::string& detail);
    static G2PModelError modelLoadFailed(const std::string& detail);
    static G2PModelError encoderPredictionFailed();
    static G2PModelError decoderPredictionFailed();

    Code code() const noexcept { return code_; }

private:
    G2PModelError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
    Code code_;
};

class G2PModel {
public:
    // Decoding stops after this many decoder runs without an end id.
    static constexpr int maxDecodeSteps = 64;

    // The instance for the default models root.
    static std::shared_ptr<G2PModel> shared();
    // The instance for canonicalModelsDirectoryKey(directory), created unloaded
    // when no holder keeps one alive. Never fails; loads nothing.
    static std::shared_ptr<G2PModel> shared(const std::optional<std::filesystem::path>& directory);

    // The registry key: the absolute, lexically normal path with symbolic links
    // resolved and no trailing separator; the default root when absent (the
    // empty key when the default root cannot be made).
    static std::string canonicalModelsDirectoryKey(const std::optional<std::filesystem::path>& directory);

    // No file access.
    explicit G2PModel(std::optional<std::filesystem::path> modelsDirectory = std::nullopt);
    ~G2PModel();
    G2PModel(const G2PModel&) = delete;
    G2PModel& operator=(const G2PModel&) = delete;

    const std::optional<std::filesystem::path>& modelsDirectory() const noexcept { return modelsDirectory_; }

    // Loads the vocabulary and both models unless loaded. Throws G2PModelError
    // (vocabLoadFailed, modelLoadFailed); read, JSON and model-load errors pass through.
    void loadModels();

    // The phoneme symbols of the word, or nothing when the model produced none.
    // With the variable "CI" set, a failed load logs a warning and gives nothing.
    // Throws what loadModels throws, and encoderPredictionFailed / decoderPredictionFailed.
    std::optional<std::vector<std::string>> phonemize(const std::string& word);

    bool isLoaded() const;
    // Calls into and time inside the two models since load (zero before).
    platform::ml::ModelRunStatistics runStatistics() const;

private:
    void loadModelsLocked();
    std::vector<std::int32_t> inputIds(const std::string& word) const;

    const AppLogger logger_;
    const std::optional<std::filesystem::path> modelsDirectory_;
    mutable std::mutex mutex_;
    std::optional<std::unordered_map<std::string, std::int32_t>> graphemeToId_;
    std::optional<std::unordered_map<std::int64_t, std::string>> idToPhoneme_;
    std::int32_t bosTokenId_ = 1;
    std::int32_t eosTokenId_ = 2;
    std::int32_t unkTokenId_ = 3;
    std::shared_ptr<platform::ml::Model> encoder_;
    std::shared_ptr<platform::ml::Model> decoder_;
};

}  // namespace ombrisonic
