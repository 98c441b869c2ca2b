#pragma once
// The public entry of the Cobrant engine: English text or an IPA phoneme
// string -> 24 kHz mono samples. Text goes through StyleTTS2's English front
// end; phonemes are cut into chunks of 240 symbols, each synthesized with its
// own seed and followed by a pause chosen by its last character.
//
// Thread-safe: the fields sit behind one mutex that is never held across a
// download, a model call or the phonemizer. A cleanup() during a multi-chunk
// call makes its next chunk fail with notInitialized.

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/cobrant/CobrantTypes.h"
#include "platform/ml/ComputeUnits.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ombrisonic {

class CobrantModelStore;
class CobrantSynthesizer;
class StyleTTS2Phonemizer;

class CobrantManager {
public:
    CobrantManager(CobrantVariant variant, std::optional<std::filesystem::path> directory,
                   platform::ml::ComputeUnits computeUnits, float noiseScale = CobrantConstants::defaultNoiseScale,
                   float speed = CobrantConstants::defaultSpeed);
    ~CobrantManager();
    CobrantManager(const CobrantManager&) = delete;
    CobrantManager& operator=(const CobrantManager&) = delete;

    // A manager with the default noise scale and speed, initialized.
    static std::unique_ptr<CobrantManager> downloadAndCreate(CobrantVariant variant,
                                                             std::optional<std::filesystem::path> directory,
                                                             platform::ml::ComputeUnits computeUnits);

    bool isAvailable() const;
    static constexpr int sampleRate = CobrantConstants::sampleRate;

    // Loads the models (errors pass through), then the English front end; a
    // front-end failure is logged and leaves a phonemizer with empty lexicons.
    void initialize();
    // Throws phonemizationFailed for a phonemizer error, then as synthesizeIpa.
    std::vector<float> synthesize(std::string_view text, std::uint64_t noiseSeed);
    // Chunk i uses seed noiseSeed + i (wrapping). Throws inputProcessingFailed
    // for no speakable phonemes or no audio, and the synthesizer's errors.
    std::vector<float> synthesizeIpa(std::string_view ipa, std::uint64_t noiseSeed);
    void cleanup();

    // The engine's 178-scalar symbol list (the apostrophe stands twice).
    static const std::vector<char32_t>& symbols();
    // Scalar -> id, the later position winning: 177 keys.
    static const std::unordered_map<char32_t, std::int32_t>& symbolMap();
    // The symbols as one-scalar strings: the lexicon's allowed tokens.
    static const std::unordered_set<std::string>& allowedTokens();
    // The ids of the chunk's known scalars, in order.
    static std::vector<std::int32_t> symbolIds(std::string_view chunk);
    // 0, a1, 0, a2, ..., 0, ak, 0.
    static std::vector<std::int32_t> intersperseBlanks(const std::vector<std::int32_t>& ids);
    // Silence after a chunk, by its last character once trimmed.
    static std::size_t pauseSamples(std::string_view chunk);

private:
    std::shared_ptr<const StyleTTS2Phonemizer> currentPhonemizer() const;

    const AppLogger logger_{"CobrantManager"};
    const CobrantVariant variant_;
    const std::optional<std::filesystem::path> directory_;
    const platform::ml::ComputeUnits computeUnits_;
    const float noiseScale_;
    const float speed_;
    mutable std::mutex mutex_;
    std::shared_ptr<CobrantModelStore> store_;
    std::shared_ptr<const CobrantSynthesizer> synthesizer_;
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer_;
};

}  // namespace ombrisonic
