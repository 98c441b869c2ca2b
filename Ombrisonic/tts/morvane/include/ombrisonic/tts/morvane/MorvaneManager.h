#pragma once
// The public entry of the Morvane engine: text or phonemes -> 24 kHz mono
// samples for one release's voices. English voices go through the English
// normalizer and lexicon phonemizer, whose word fallback asks the Morvane G2P
// (release 1.3) and then the shared English G2P model; Hindi, French and
// Spanish voices go through the Morvane G2P. Text is cut into sentences,
// phonemes into chunks of at most 510 scalars, each chunk synthesized with
// seed noiseSeed + its position.
//
// Thread-safe: one mutex guards the phonemizer cache and front-end flag and is
// never held across a model call, a download or a G2P call; a stop token is
// checked before every chunk.

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/g2p/english/KokoroAneEnglishPhonemizer.h"
#include "ombrisonic/tts/frontend/LexiconAssetCache.h"
#include "ombrisonic/tts/morvane/MorvaneTypes.h"
#include "platform/ml/ComputeUnits.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {

class G2PModel;
class MorvaneG2P;
class MorvaneModelStore;

class MorvaneManager {
public:
    static constexpr int sampleRate = MorvaneConstants::sampleRate;

    // Loads nothing; takes the process-wide English G2P model of the directory.
    MorvaneManager(MorvaneVersion version, MorvaneVariant variant, std::optional<std::filesystem::path> directory,
                   platform::ml::ComputeUnits computeUnits);
    ~MorvaneManager();
    MorvaneManager(const MorvaneManager&) = delete;
    MorvaneManager& operator=(const MorvaneManager&) = delete;

    MorvaneVersion version() const noexcept { return version_; }
    std::vector<MorvaneVoice> voices() const;

    // Every voice is checked before anything loads (default: the release's
    // voices); then the models, the G2P for release 1.3, and the English
    // front end when a voice is English.
    void initialize(const std::optional<std::vector<MorvaneVoice>>& voices = std::nullopt);
    bool isAvailable() const;

    std::vector<float> synthesize(std::string_view text, MorvaneVoice voice,
                                  float speed = MorvaneConstants::defaultSpeed, std::uint64_t noiseSeed = 0,
                                  std::stop_token stop = {});
    // The phoneme text as it stands, chunked.
    std::vector<float> synthesizePhonemes(std::string_view phonemes, MorvaneVoice voice,
                                          float speed = MorvaneConstants::defaultSpeed, std::uint64_t noiseSeed = 0,
                                          std::stop_token stop = {});
    std::string phonemes(std::string_view text, MorvaneVoice voice);
    // Drops models, vocabulary, G2P and cached phonemizers; the English front
    // end stays prepared.
    void cleanup();

    void prepareEnglishFrontend();
    // Throws unsupportedVoice when the release lacks the voice.
    void validateVoice(MorvaneVoice voice) const;
    // Throws CancellationError before a chunk once stop is requested,
    // inputProcessingFailed when no chunk had a speakable symbol.
    std::vector<float> synthesizeChunks(const std::vector<std::string>& chunks, MorvaneVoice voice,
                                        std::uint64_t noiseSeed, float speed, std::stop_token stop = {});
    // Cached per dialect once its lexicon loaded; lexicon-less (uncached) otherwise.
    std::shared_ptr<const KokoroAneEnglishPhonemizer> englishPhonemizer(bool british);

    // The Morvane G2P first (when given), then the English model; British
    // answers from the model are joined and rewritten to British symbols.
    static KokoroAneEnglishPhonemizer::WordFallback wordFallback(std::shared_ptr<const MorvaneG2P> g2p, bool british,
                                                                 std::shared_ptr<G2PModel> englishG2P);
    static std::vector<std::string> splitSentences(std::string_view text);
    static std::vector<std::string> chunkPhonemes(std::string_view phonemes);

private:
    const AppLogger logger_{"MorvaneManager"};
    const MorvaneVersion version_;
    const std::shared_ptr<MorvaneModelStore> store_;
    const std::shared_ptr<G2PModel> englishG2P_;
    LexiconAssetCache americanLexiconCache_;
    LexiconAssetCache britishLexiconCache_;
    mutable std::mutex mutex_;
    std::shared_ptr<const KokoroAneEnglishPhonemizer> americanPhonemizer_;
    std::shared_ptr<const KokoroAneEnglishPhonemizer> britishPhonemizer_;
    bool englishFrontendReady_ = false;
};

}  // namespace ombrisonic
