#pragma once
// The public entry of the StyleTTS2 engine: English text, a phoneme string or
// token ids -> 24 kHz mono float samples in the voice of a reference
// recording. initialize() once (downloads and loads), then synthesize.
//
// Thread-safe: the fields sit behind one mutex that is never held across a
// download, a model call or the phonemizer. A cleanup() during a multi-chunk
// call makes its next chunk fail with notInitialized.

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/styletts2/StyleTTS2MelExtractor.h"
#include "platform/ml/ComputeUnits.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {

class StyleTTS2ModelStore;
class StyleTTS2Phonemizer;
class StyleTTS2Synthesizer;

class StyleTTS2Manager {
public:
    // No directory: the synthesis cache's "Models" folder.
    StyleTTS2Manager(std::optional<std::filesystem::path> directory, platform::ml::ComputeUnits computeUnits);
    ~StyleTTS2Manager();
    StyleTTS2Manager(const StyleTTS2Manager&) = delete;
    StyleTTS2Manager& operator=(const StyleTTS2Manager&) = delete;

    // A manager over cacheDirectory, initialized; initialize()'s error otherwise.
    static std::unique_ptr<StyleTTS2Manager> downloadAndCreate(std::optional<std::filesystem::path> cacheDirectory,
                                                               platform::ml::ComputeUnits computeUnits);

    bool isAvailable() const;
    // Loads the models, the G2P model and the lexicon (a lexicon that cannot be
    // loaded is logged and replaced by empty maps). Returns at once when
    // available. Store, download and G2P errors pass through unchanged.
    void initialize();

    // Text -> phonemes -> chunks of at most 255 characters, each synthesized
    // with the same reference mel and seed and joined back to back.
    std::vector<float> synthesize(std::string_view text, const std::filesystem::path& referenceAudio, float alpha,
                                  float beta, std::uint64_t noiseSeed);
    // The whole phoneme string, pad first, in one synthesizer call.
    std::vector<float> synthesizeIpa(std::string_view ipa, const std::filesystem::path& referenceAudio, float alpha,
                                     float beta, std::uint64_t noiseSeed);
    // The ids as given (nothing prepended).
    std::vector<float> synthesize(std::span<const std::int32_t> tokenIds, const std::filesystem::path& referenceAudio,
                                  float alpha, float beta, std::uint64_t noiseSeed);
    std::vector<float> synthesize(std::span<const std::int32_t> tokenIds, std::span<const float> referenceMel,
                                  int referenceMelFrames, float alpha, float beta, std::uint64_t noiseSeed);

    // The reference file's mel at 24 kHz (0 frames allowed). Throws
    // notInitialized, or unsupportedReferenceAudio with the reader's error.
    StyleTTS2MelExtractor::Mel referenceMel(const std::filesystem::path& referenceAudio) const;

    // Drops the models and the front end; the files stay on disk.
    void cleanup();

private:
    struct Parts;
    Parts parts() const;
    StyleTTS2MelExtractor::Mel referenceMelFrom(const StyleTTS2MelExtractor& extractor,
                                                const std::filesystem::path& referenceAudio) const;
    StyleTTS2MelExtractor::Mel usableReferenceMel(const StyleTTS2MelExtractor& extractor,
                                                  const std::filesystem::path& referenceAudio) const;
    std::shared_ptr<StyleTTS2Synthesizer> currentSynthesizer() const;

    const AppLogger logger_{"StyleTTS2Manager"};
    const std::optional<std::filesystem::path> directory_;
    const platform::ml::ComputeUnits computeUnits_;
    mutable std::mutex mutex_;
    std::shared_ptr<StyleTTS2ModelStore> store_;
    std::shared_ptr<const StyleTTS2Phonemizer> phonemizer_;
    std::shared_ptr<const StyleTTS2MelExtractor> melExtractor_;
    std::shared_ptr<StyleTTS2Synthesizer> synthesizer_;
};

}  // namespace ombrisonic
