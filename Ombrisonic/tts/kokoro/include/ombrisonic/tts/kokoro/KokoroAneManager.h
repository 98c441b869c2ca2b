#pragma once
// The public entry of the Kokoro engine: one manager per language variant
// turns text (or a ready phoneme string) into 24 kHz mono float audio, as WAV
// bytes, a detailed result or a stream of per-chunk results.
//
// Thread-safe: the lock guards the settings only, never a download, a load, a
// phonemization or a prediction. A setting changed during a synthesis reaches
// its later chunks (voice and pause table per chunk; the chunk policy once per
// call). Calls block; run them off the user-interface thread.

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/g2p/english/KokoroAneEnglishPhonemizer.h"
#include "ombrisonic/g2p/mandarin/MandarinCustomLexicon.h"
#include "ombrisonic/tts/frontend/GrammarCall.h"
#include "ombrisonic/tts/frontend/LexiconAssetCache.h"
#include "ombrisonic/tts/frontend/RuvoTextNormalizer.h"
#include "ombrisonic/tts/kokoro/KokoroAneChunkPolicy.h"
#include "ombrisonic/tts/kokoro/KokoroAneComputeUnits.h"
#include "ombrisonic/tts/kokoro/KokoroAneModelStore.h"
#include "ombrisonic/tts/kokoro/KokoroAnePauses.h"
#include "ombrisonic/tts/kokoro/KokoroAneStage.h"
#include "ombrisonic/tts/kokoro/KokoroAneVariant.h"
#include "ombrisonic/tts/kokoro/KokoroAneVocoderPrecision.h"
#include "platform/concurrency/Channel.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ombrisonic {

class G2PModel;

// Work `initialize` may do ahead of the first synthesis (v3 runtime only).
struct KokoroAnePrewarm {
    std::uint8_t rawValue = 0;

    static constexpr KokoroAnePrewarm stages() { return {1}; }
    static constexpr KokoroAnePrewarm baseAlbert() { return {2}; }
    static constexpr KokoroAnePrewarm all() { return {3}; }

    constexpr bool contains(KokoroAnePrewarm other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr KokoroAnePrewarm operator|(KokoroAnePrewarm other) const { return {std::uint8_t(rawValue | other.rawValue)}; }
    constexpr KokoroAnePrewarm operator-(KokoroAnePrewarm other) const {
        return {std::uint8_t(rawValue & ~other.rawValue)};
    }
    constexpr bool operator==(const KokoroAnePrewarm&) const = default;
};

// The consumer's end of synthesizeStreaming: one result per chunk, in order.
// Ending the stream (cancel, or dropping it) stops the producer before its
// next chunk. Move-only; receive from one thread at a time. The manager must
// outlive the stream.
class KokoroAneSynthesisStream {
public:
    KokoroAneSynthesisStream(std::shared_ptr<platform::Channel<KokoroAneSynthesisResult>> channel,
                             std::jthread producer);
    ~KokoroAneSynthesisStream();
    KokoroAneSynthesisStream(KokoroAneSynthesisStream&&) noexcept = default;
    KokoroAneSynthesisStream& operator=(KokoroAneSynthesisStream&& other) noexcept;

    // The next chunk; nothing at the end; the synthesis error rethrown
    // (platform::CancellationError after a cancel).
    std::optional<KokoroAneSynthesisResult> receive(std::stop_token stop = {});
    // Stops the producer and waits for it; chunks already buffered stay readable.
    void cancel();

private:
    std::shared_ptr<platform::Channel<KokoroAneSynthesisResult>> channel_;
    std::jthread producer_;
};

class KokoroAneManager {
public:
    using Voice = std::optional<std::string>;
    // Punctuation character -> how long its pause lasts.
    using PauseDurations = std::unordered_map<std::string, std::chrono::nanoseconds>;
    using OSVersionSource = std::function<std::optional<KokoroAneOSVersion>()>;
    using ChunkAction = std::function<void(KokoroAneSynthesisResult)>;

    // What a text becomes before chunking.
    struct Phonemized {
        std::optional<std::string> normalizedText;  // absent when the text was taken as phonemes
        std::string phonemes;
        std::optional<KokoroAnePauses::Overrides> overrides;  // Mandarin only
    };
    struct TextPhonemes {
        std::optional<std::string> normalizedText;
        std::string phonemes;
    };
    struct Chunk {
        std::string phonemes;
        std::optional<KokoroAnePauses::Overrides> overrides;
    };
    // The model inputs of one phoneme string.
    struct Inputs {
        std::vector<std::int32_t> inputIds;
        std::vector<float> styleS;       // second half of the voice row
        std::vector<float> styleTimbre;  // first half
        std::vector<KokoroAnePauses::Span> pauses;
    };

    // With a store, the directory, units, version, precision and folded-generator
    // switch are not consulted. Never fails.
    explicit KokoroAneManager(KokoroAneVariant variant, Voice defaultVoice = std::nullopt,
                              std::optional<std::filesystem::path> directory = std::nullopt,
                              KokoroAneComputeUnits computeUnits = KokoroAneComputeUnits::defaultUnits(),
                              std::shared_ptr<KokoroAneModelStore> store = nullptr,
                              KokoroAneVersion version = KokoroAneVersion::Case::legacy,
                              KokoroAneVocoderPrecision vocoderPrecision = KokoroAneVocoderPrecision::Case::automatic,
                              bool foldedGenerator = false);
    ~KokoroAneManager();
    KokoroAneManager(const KokoroAneManager&) = delete;
    KokoroAneManager& operator=(const KokoroAneManager&) = delete;

    // Loads the models, the default voice and the variant's front end, then
    // the preloaded voices. The first failure is thrown; what loaded stays.
    void initialize(const std::optional<std::vector<std::string>>& preloadVoices = std::nullopt,
                    KokoroAnePrewarm prewarm = {});
    bool isAvailable() const;

    void setDefaultVoice(std::string voice);
    std::string defaultVoice() const;
    void setMandarinCustomLexicon(MandarinCustomLexicon lexicon);
    // Durations become 25 ms frames, rounded half away from zero, clamped to 1 ... 2,000.
    void setPunctuationPauses(const PauseDurations& pauses);
    KokoroAnePauses::PauseTable punctuationPauses() const;
    void setChunkPolicy(KokoroAneChunkPolicy policy);
    KokoroAneChunkPolicy chunkPolicy() const;
    // Drops the cached English phonemizer so the next phonemization uses the new lexicon.
    void setEnglishCustomLexicon(std::unordered_map<std::string, std::string> lexicon);

    // Releases models, voices and front ends; settings stay. The next call loads again.
    void cleanup();

    std::vector<std::uint8_t> synthesize(std::string_view text, const Voice& voice = std::nullopt,
                                         float speed = 1.0f);
    KokoroAneSynthesisResult synthesizeDetailed(std::string_view text, const Voice& voice = std::nullopt,
                                                float speed = 1.0f);
    // Never throws: errors end the stream.
    KokoroAneSynthesisStream synthesizeStreaming(std::string text, Voice voice = std::nullopt, float speed = 1.0f);
    // Hands each chunk result to `action` on the calling thread, in order.
    // Throws platform::CancellationError when `stop` fires between chunks.
    TextPhonemes synthesizeChunks(std::string_view text, const Voice& voice, float speed, const ChunkAction& action,
                                  std::stop_token stop = {});

    // No front end and no chunking: more than 510 symbols fail.
    std::vector<std::uint8_t> synthesizeFromPhonemes(std::string_view phonemes, const Voice& voice = std::nullopt,
                                                     float speed = 1.0f);
    KokoroAneSynthesisResult synthesizeFromPhonemesDetailed(std::string_view phonemes,
                                                            const Voice& voice = std::nullopt, float speed = 1.0f);

    // One phoneme string through the models; a pass over the frame cap is split
    // at its middle pause and joined.
    KokoroAneSynthesisResult synthesizePhonemeChunk(std::string_view phonemes,
                                                    const std::optional<std::string>& normalizedText,
                                                    const Voice& voice,
                                                    const std::optional<KokoroAnePauses::Overrides>& overrides,
                                                    float speed, std::stop_token stop = {});
    Inputs prepareInputs(std::string_view phonemes, const Voice& voice,
                         const std::optional<KokoroAnePauses::Overrides>& overrides);

    // Front ends.
    Phonemized phonemizeText(std::string_view text);
    std::string phonemes(std::string_view text);
    std::string englishPhonemes(std::string_view text);
    void prepareEnglishFrontend();
    // Never fails: without a lexicon, a phonemizer that has none (not cached).
    // Shared, so a phonemization does not copy the lexicon.
    std::shared_ptr<const KokoroAneEnglishPhonemizer> ensureEnglishPhonemizer();
    std::optional<std::vector<std::string>> bartG2PFallback(const std::string& word);

    // A chunk encoded ahead of its decode on the v3 runtime; no value when the
    // text stages refused it for the frame cap (it takes the full path with
    // its split in its turn).
    struct PreparedV3Chunk {
        std::optional<KokoroAneV3Pipeline::Encoded> encoded;
        bool exceedsFrameCap() const noexcept { return !encoded; }
    };
    PreparedV3Chunk prepareV3Chunk(std::string_view phonemes, const std::optional<KokoroAnePauses::Overrides>& overrides,
                                   const Voice& voice, float speed, std::stop_token stop = {});

    // Chunk planning.
    int chunkTokenBudget(float speed);
    static int tokenBudgetForFrames(int maxFrames, float speed);
    static std::vector<Chunk> textChunks(std::string_view phonemes,
                                         const std::optional<KokoroAnePauses::Overrides>& overrides, bool isV3,
                                         KokoroAneChunkPolicy policy, int budget);

    // Any scalar outside the symbols a phoneme string may hold.
    static bool containsNonPhonemeScalars(std::string_view text);
    // inputProcessingFailed("G2P produced no phonemes for '<text>'.") unless a
    // Character of the phonemes is a letter.
    static std::string requireLetter(std::string phonemes, std::string_view text);

    // Seams for tests.
    void setOSVersionSource(OSVersionSource source);
    void setGrammarCall(GrammarCall grammar);

    KokoroAneModelStore& store() const noexcept { return *store_; }
    KokoroAneVariant variant() const noexcept { return variant_; }
    bool foldedGenerator() const noexcept { return foldedGenerator_; }

private:
    std::shared_ptr<const KokoroAneEnglishPhonemizer> lexiconlessEnglishPhonemizer(
        const std::exception& error, std::unordered_set<std::string> allowedPunctuation);
    std::string phonemizeEnglish(std::string_view text);
    std::string normalized(std::string_view text, RuvoTextNormalizer::Language language) const;
    // v3: waits for the base Albert when the ids exceed the largest bucket, then encodes.
    KokoroAneV3Pipeline::Encoded encodeV3(const Inputs& inputs, float speed, std::stop_token stop);
    void synthesizeChunksV3(const std::vector<Chunk>& chunks, const std::optional<std::string>& normalizedText,
                            const Voice& voice, float speed, const ChunkAction& action, std::stop_token stop);
    void prewarmV3Stages();
    void logOperatingSystemWarning() const;

    const AppLogger logger_;
    const std::shared_ptr<KokoroAneModelStore> store_;
    const KokoroAneVariant variant_;
    const bool foldedGenerator_;  // for the v3 store
    const std::shared_ptr<G2PModel> englishG2P_;
    LexiconAssetCache englishLexiconCache_;

    mutable std::mutex mutex_;
    std::string defaultVoice_;
    std::shared_ptr<const KokoroAneEnglishPhonemizer> englishPhonemizer_;
    std::uint64_t englishPhonemizerGeneration_ = 0;  // bumped when the cached phonemizer is dropped
    std::unordered_map<std::string, std::string> englishCustomLexicon_;
    bool englishFrontendReady_ = false;
    KokoroAnePauses::PauseTable punctuationPauses_;
    KokoroAneChunkPolicy chunkPolicy_ = KokoroAneChunkPolicy::firstSentenceThenPacked;
    OSVersionSource osVersion_;
    GrammarCall grammar_;
};

}  // namespace ombrisonic
