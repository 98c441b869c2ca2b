#pragma once
// Live recognition in many languages with the multilingual Nemotron cache-aware
// streaming models: fixed chunks through the mel front end and the encoder
// (steered by a prompt id per language), then a greedy transducer decode over
// whichever step models the set has, or a speculative one that scores windows
// of frames in one batched joint call. The next chunk's front end and encoder
// run beside the current chunk's decoding. Quiet chunks can be skipped, and
// speech that decoded to blanks is decoded again from a fresh state.
//
// An actor: every call is safe from any thread. process, finish, reset and the
// other operations run one at a time under the operation lock, which a stream
// releases between chunks; getters take only the state lock, so they never wait
// for a chunk. Callbacks run with no lock held.

#include "ombrisonic/asr/TokenTiming.h"
#include "ombrisonic/asr/multilingual/NemotronMultilingualEmission.h"
#include "ombrisonic/asr/multilingual/NemotronMultilingualFrameDecoder.h"
#include "ombrisonic/asr/multilingual/NemotronMultilingualSettings.h"
#include "ombrisonic/asr/multilingual/NemotronMultilingualSpeculativeDecoder.h"
#include "ombrisonic/asr/multilingual/SharedNemotronMultilingualModels.h"
#include "ombrisonic/asr/nemotron/NemotronStreamingConfig.h"
#include "ombrisonic/asr/streaming/StreamingAsrManager.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/vocabulary/CustomVocabularyTerm.h"
#include "platform/ml/ModelConfiguration.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace platform {
class ThreadPool;
}
namespace platform::ml {
class ModelState;
}

namespace ombrisonic {

class AppLogger;
class AudioConverter;
class NemotronMelExtractor;
class NemotronVocabularyBias;
struct NemotronMultilingualPrefetched;

class StreamingNemotronMultilingualAsrManager final : public StreamingAsrManager,
                                                      public StreamingAsrTokenTimestampProvider {
public:
    static constexpr int splitEncoderChunkMs = 2240;

    struct Statistics {
        std::uint64_t prepNanos = 0;
        std::uint64_t encNanos = 0;
        std::uint64_t decNanos = 0;
        std::int64_t chunkCount = 0;
        std::int64_t processedChunks = 0;
        std::int64_t vadSkipCount = 0;
        std::int64_t specWindowsTotal = 0;
        std::int64_t specWindowsAllBlank = 0;
        std::int64_t specWindowsHitNonBlank = 0;
        std::int64_t detectedBlankSpanCount = 0;
        std::int64_t blankRescueCount = 0;
    };
    struct DecodeStats {
        std::int64_t tokenCount = 0;
        std::optional<std::string> detectedLanguage;
        std::int64_t processedChunks = 0;
    };

    // Without a configuration: CPU and the accelerator, low-precision accumulation allowed.
    explicit StreamingNemotronMultilingualAsrManager(
        std::optional<platform::ml::ModelConfiguration> configuration = std::nullopt);
    ~StreamingNemotronMultilingualAsrManager() override;

    // "Nemotron Multilingual 0.6B (" + config().chunkMs + "ms)".
    std::string displayName() const override;
    NemotronMultilingualStreamingConfig config() const;
    platform::ml::ModelConfiguration mlConfiguration() const;
    bool appendTerminalPunctuation() const;
    void setAppendTerminalPunctuation(bool on);

    // --- model sets ---------------------------------------------------------
    static std::string languageDirectory(const std::string& languageCode);
    static std::filesystem::path downloadVariant(const std::string& languageCode, int chunkMs,
                                                 const std::optional<std::filesystem::path>& directory = std::nullopt,
                                                 bool includeEncoder = true, const ProgressHandler& progress = {});
    static std::filesystem::path downloadSplitEncoder(const std::optional<std::filesystem::path>& directory = std::nullopt,
                                                      const ProgressHandler& progress = {});
    static SharedNemotronMultilingualModels preloadShared(
        const std::filesystem::path& variantFolder,
        const std::optional<platform::ml::ModelConfiguration>& configuration = std::nullopt);
    static SharedNemotronMultilingualModels downloadAndPreloadShared(
        const std::string& languageCode, int chunkMs, const std::optional<std::filesystem::path>& directory = std::nullopt,
        const std::optional<platform::ml::ModelConfiguration>& configuration = std::nullopt,
        const ProgressHandler& progress = {});
    // directory/compiledName, else the package beside it; ASRError(processingFailed) when neither exists.
    static std::filesystem::path loadCompiledModel(const std::filesystem::path& directory,
                                                   const std::string& compiledName, const std::string& packageName);

    // Installs a loaded set: its models are shared, the front ends, caches,
    // options and step buffers are this engine's own. Throws
    // ASRError(notInitialized) for an incomplete set; the cache errors pass through.
    void loadFromShared(const SharedNemotronMultilingualModels& shared);
    // Loads the set of a variant folder (and a split encoder folder), then installs it.
    void loadModels(const std::filesystem::path& variantFolder,
                    const std::optional<std::filesystem::path>& splitEncoderFolder = std::nullopt);
    // The 1120 ms variant of the current language, downloaded when missing.
    void loadModels() override;

    // --- language and prompt ------------------------------------------------
    // The prompt of the code (default prompt for none or an unknown one); seeds
    // the decoder with the language's tag when the forced prefix is on.
    void setLanguage(const std::optional<std::string>& languageCode);
    void setForcedPrefix(bool enabled);
    bool forcedPrefixEnabled() const;
    void setPromptId(std::int32_t promptId);
    std::int32_t promptId() const;
    std::optional<std::string> detectedLanguage() const;

    // --- custom vocabulary ---------------------------------------------------
    // Rebuilds the logit bias (none for an empty list or without a tokenizer);
    // loads decoder_joint when only the argmax step model could decode.
    void setCustomVocabulary(std::vector<CustomVocabularyTerm> terms);
    bool canApplyVocabularyBias() const;

    // --- audio --------------------------------------------------------------
    void appendAudio(const platform::audio::AudioPCMBuffer& buffer) override;
    void appendSamples(std::span<const float> samples);
    // Appends and decodes every complete chunk; returns the empty string.
    std::string process(std::span<const float> samples, std::stop_token stop = {});
    std::string process(const platform::audio::AudioPCMBuffer& buffer, std::stop_token stop = {});
    using StreamingAsrManager::processBufferedAudio;
    void processBufferedAudio(std::stop_token stop) override;
    // Decodes the zero-padded rest and returns the utterance; its timings move
    // to the last-finish list. Caches and decoder state stay until reset().
    using StreamingAsrManager::finish;
    std::string finish(std::stop_token stop) override;
    std::pair<std::string, std::vector<TokenTiming>> finishWithTokenTimings(std::stop_token stop = {});
    DecodeStats lastDecodeStats() const;

    void reset() override;
    void cleanup() noexcept override;
    // Zero caches (cache length 1), fresh model state, zero decoder state, blank as last token.
    void resetCaches();

    void setPartialCallback(StreamingTranscriptCallback callback);
    void setPartialTranscriptCallback(StreamingTranscriptCallback callback) override;

    std::string getPartialTranscript() const override;
    std::vector<TokenTiming> getTokenTimings() const;
    std::vector<std::int64_t> getTokenTimestampsMs() const override;
    Statistics statistics() const;
    std::int64_t absoluteFrameBase() const;
    // What one stream holds besides the shared models: audio, tokens, caches, state, buffers.
    std::int64_t heldBytes() const;
    // Time inside the installed models' runs since they loaded (counted from
    // every engine that shares them, the prefetch's runs included).
    std::chrono::nanoseconds modelRunTime() const;

    // Capitalised, with "." (or "。" for zh and ja) unless it ends in a stop mark.
    static std::string applyTerminalPunctuation(const std::string& text, const std::optional<std::string>& language);

private:
    struct Caches {
        std::shared_ptr<platform::ml::MultiArray> channel;
        std::shared_ptr<platform::ml::MultiArray> time;
        std::shared_ptr<platform::ml::MultiArray> len;
    };
    // The streaming state a re-decode puts aside and writes back.
    struct StreamState {
        Caches caches;
        Caches spare;
        std::shared_ptr<platform::ml::ModelState> encoderState;
        std::shared_ptr<platform::ml::MultiArray> melCache;
        NemotronMultilingualDecoderState decoder;
        std::shared_ptr<platform::ml::MultiArray> prefetchedEncoded;
        std::shared_ptr<platform::ml::MultiArray> prefetchedEncoderProj;
        std::int64_t absoluteFrameBase = 0;
        std::int64_t chunkCount = 0;
        std::int64_t processedChunks = 0;
        int vadConsecutiveLowChunks = 0;
    };
    struct RescueState {
        std::int64_t frameCursor = 0;
        bool spanOpen = false;
        std::int64_t spanStartFrame = 0;
        std::int64_t spanLastSpeechFrame = 0;
        std::int64_t spanSpeechWindows = 0;
        std::int64_t spanPreRollFrames = 0;
        std::int64_t silentWindowRun = 0;
        std::vector<float> spanAudio;
        bool spanOverflowed = false;
        std::vector<float> preRollTail;
    };
    using OperationLock = std::unique_lock<std::mutex>;

    // Operations (operation lock held).
    void requireModels() const;
    // Decodes the complete chunks, releasing the lock between them.
    void processBufferedLocked(OperationLock& operation, std::stop_token stop);
    void processChunkWithRescue(std::span<const float> samples, const std::optional<std::vector<float>>& nextSamples);
    void processChunk(std::span<const float> samples, const std::optional<std::vector<float>>& nextSamples);
    void decodeChunk(const std::shared_ptr<platform::ml::MultiArray>& encoded,
                     const std::shared_ptr<platform::ml::MultiArray>& projection, bool& emitted);
    void commitPrefetched(NemotronMultilingualPrefetched prefetched);
    void runEncoder(std::span<const float> samples, std::shared_ptr<platform::ml::MultiArray>& encoded,
                    std::shared_ptr<platform::ml::MultiArray>& projection);
    void trackBlankSpans(std::span<const float> samples, std::int64_t baseFrame);
    void closeRescueSpan();
    void rescueBlankSpan(const std::vector<float>& audio, std::int64_t startFrame, std::int64_t endFrame);
    void installFreshStreamingState();
    void resetRescueState();
    void resetCachesLocked();
    void resetLocked();
    void seedForcedPrefixLocked();
    void seedForcedPrefixLogged();
    void rebuildVocabularyBias();
    void loadDecoderJointForBias();
    void publishPartialTranscript(bool complete);
    void logBiasFlip(std::int64_t from, std::int64_t to, float fromLogit, float toLogit) const;
    std::string finishLocked(std::stop_token stop, std::vector<std::string>& notes);
    void deliver(const std::vector<std::string>& notes) const;
    StreamState saveStreamState() const;
    void restoreStreamState(StreamState saved);

    std::unique_ptr<AppLogger> logger_;
    std::unique_ptr<AudioConverter> audioConverter_;
    std::unique_ptr<platform::ThreadPool> prefetchPool_;
    const NemotronMultilingualSettings settings_;

    mutable std::mutex operationMutex_;
    // Guards what the getters read; written with the operation lock held too.
    mutable std::mutex stateMutex_;

    // Models and configuration (written under both locks).
    NemotronMultilingualStreamingConfig config_;
    platform::ml::ModelConfiguration mlConfiguration_;
    std::shared_ptr<const NemotronMelExtractor> melExtractor_;
    std::shared_ptr<const NemotronMelExtractor> prefetchMelExtractor_;
    std::optional<NemotronMultilingualEncoder> encoder_;
    NemotronMultilingualStepModels steps_;
    std::shared_ptr<platform::ml::Model> jointNoEncProjBatched_;
    std::optional<platform::ml::PredictionOptions> jointNoEncProjBatchedOptions_;
    std::optional<platform::ml::PredictionOptions> encoderOptions_;
    std::int64_t jointNoEncProjBatchedK_ = 8;
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer_;
    std::optional<std::filesystem::path> modelDirectory_;
    std::vector<CustomVocabularyTerm> vocabularyTerms_;
    std::unique_ptr<NemotronVocabularyBias> vocabularyBias_;

    // Stream (operation lock).
    std::vector<float> audioBuffer_;
    std::size_t audioBufferOffset_ = 0;
    StreamState stream_;
    std::shared_ptr<platform::ml::MultiArray> encProjBatchReusable_;
    NemotronEnergyGate gate_;
    RescueState rescue_;
    bool inBlankRescue_ = false;
    int partialPublicationSuppressionDepth_ = 0;
    std::optional<std::string> lastDeliveredPartialText_;
    std::vector<std::string>* pendingPartials_ = nullptr;

    // Read by getters (state lock).
    mutable NemotronMultilingualEmission emission_;  // the transcript getter may name the language
    std::vector<TokenTiming> lastFinishTokenTimings_;
    DecodeStats lastFinish_;
    Statistics statistics_;
    std::int32_t currentPromptId_ = 0;
    std::optional<std::string> currentLanguageCode_;
    bool useForcedPrefix_ = false;
    bool appendTerminalPunctuation_ = false;
    StreamingTranscriptCallback partialCallback_;
};

}  // namespace ombrisonic
