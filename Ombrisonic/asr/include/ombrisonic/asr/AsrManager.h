#pragma once
// The batch speech recognizer: holds one installed model set with its
// vocabulary, a converter, a progress emitter and the configuration, and turns
// 16 kHz mono audio into an ASRResult.
//
// Thread-safe: every field sits behind one private mutex that is only held for
// short reads and writes, never across a model prediction, a decode or a long
// transcription, so several calls (and several recognizers sharing one model
// set) may decode at the same time. A TdtDecoderState passed in-out belongs to
// one call at a time. Create it with std::make_shared so that progress
// handlers can hold it weakly.

#include "ombrisonic/asr/ASRConfig.h"
#include "ombrisonic/asr/ASRResult.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/AsrVocabulary.h"
#include "ombrisonic/asr/EncoderLadderFunction.h"
#include "ombrisonic/asr/InferenceLengthPolicy.h"
#include "ombrisonic/asr/SequenceMatching.h"
#include "ombrisonic/asr/TdtDecoderState.h"
#include "ombrisonic/asr/TdtHypothesis.h"
#include "ombrisonic/asr/TokenTiming.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/AudioSampleSource.h"
#include "ombrisonic/foundation/Language.h"
#include "ombrisonic/foundation/ProgressEmitter.h"
#include "platform/ml/FeatureProvider.h"
#include "platform/ml/Model.h"
#include "platform/ml/PredictionOptions.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace platform::audio {
class AudioPCMBuffer;
}

namespace ombrisonic {

class BatchWindowReuseCache;
class BatchWindowReuseContext;
struct ChunkSeamTables;
class MLArrayCache;

class AsrManager : public std::enable_shared_from_this<AsrManager> {
public:
    using InferenceLengthPolicy = ombrisonic::InferenceLengthPolicy;
    using ModelPointer = std::shared_ptr<platform::ml::Model>;

    // Progress of one window of a long transcription, built by the chunk pipeline.
    struct WindowProgress {
        std::int64_t index = 0;
        std::int64_t windowCount = 0;
        double startSeconds = 0;
        double endSeconds = 0;
        std::string text;
    };
    // The chunk pipeline calls it from the thread that runs the transcription.
    using WindowHandler = std::function<void(const WindowProgress&)>;

    // One window's decode: the hypothesis and element 0 of "encoder_length".
    struct WindowDecodeResult {
        TdtHypothesis hypothesis;
        int encoderSequenceLength = 0;
    };

    // Four parallel token sequences (durations may be empty).
    struct TokenSequences {
        std::vector<int> tokenIds;
        std::vector<int> timestamps;  // encoder frames
        std::vector<float> confidences;
        std::vector<int> durations;  // encoder frames
        bool operator==(const TokenSequences&) const = default;
    };

    // What one streaming window adds to a stream. The caller first removes
    // droppedPreviousCount tokens from the end of its accumulated tokens.
    struct StreamingWindowResult {
        std::vector<int> tokens;
        std::vector<int> timestamps;  // frames counted from the window's first sample
        std::vector<float> confidences;
        int encoderSequenceLength = 0;
        std::int64_t droppedPreviousCount = 0;
    };

    // Retry policies of the empty-decode recovery, in order.
    static const std::array<InferenceLengthPolicy, 5>& emptyDecodeRetryOrder();

    // Not available until models are installed (here or with loadModels).
    explicit AsrManager(ASRConfig config = ASRConfig::defaultConfig(), const std::optional<AsrModels>& models = {});
    ~AsrManager();
    AsrManager(const AsrManager&) = delete;
    AsrManager& operator=(const AsrManager&) = delete;

    // ---- state ------------------------------------------------------------

    const ASRConfig& config() const noexcept { return config_; }
    const AppLogger& logger() const noexcept { return logger_; }
    const AudioConverter& audioConverter() const noexcept { return audioConverter_; }
    ProgressEmitter& progressEmitter() noexcept { return progressEmitter_; }

    // 1 for tdtCtc110m, else 2 (also without models).
    int decoderLayerCount() const;
    // The ladder's window lengths in seconds, in ladder order.
    std::vector<double> encoderLadderSeconds() const;
    // The configuration's override, else true without models or for v2 and tdtCtc110m.
    bool usesMelChunkContext() const;
    // Options with no output backings, created on first use and kept.
    platform::ml::PredictionOptions predictionOptions();
    // The encoder, else the (fused) preprocessor, else null.
    ModelPointer encoderOutputModel() const;
    // Decoder and joint loaded, plus the preprocessor (without a set or for
    // tdtCtc110m) or the preprocessor and the encoder (any other version).
    bool isAvailable() const;

    void setWindowHandler(WindowHandler handler);
    WindowHandler windowHandler() const;

    ModelPointer preprocessorModel() const;
    void setPreprocessorModel(ModelPointer model);
    ModelPointer encoderModel() const;
    void setEncoderModel(ModelPointer model);
    std::vector<EncoderLadderFunction> encoderLadder() const;
    void setEncoderLadder(std::vector<EncoderLadderFunction> ladder);
    ModelPointer decoderModel() const;
    void setDecoderModel(ModelPointer model);
    ModelPointer jointModel() const;
    void setJointModel(ModelPointer model);
    std::optional<AsrModels> asrModels() const;
    void setAsrModels(std::optional<AsrModels> models);
    AsrVocabulary vocabulary() const;
    void setVocabulary(AsrVocabulary vocabulary);
    std::set<int> punctuationTokenIds() const;
    void setPunctuationTokenIds(std::set<int> ids);

    // Installs the set (replacing any earlier one). Never fails.
    void loadModels(const AsrModels& models);
    // Empties this recognizer's array cache; models, vocabulary and handler stay.
    void reset();
    // Drops the models and the ladder and empties this recognizer's array
    // cache; the vocabulary, punctuation ids, options and handler stay.
    void cleanup();

    // The input buffers of this recognizer's windows, pre-warmed at creation.
    // Other recognizers have their own, so a reset here leaves theirs alone.
    MLArrayCache& arrayCache() const noexcept { return *arrayCache_; }

    // The progress stream of long transcriptions (started when none is stored).
    std::shared_ptr<ProgressEmitter::Stream> transcriptionProgressStream();
    // The handler the long-audio pipeline reports fractions to: clamped to 0...1
    // and sent while the stream is active. Holds the recognizer weakly.
    std::function<void(double)> makeProgressHandler();

    // ---- entry points (blocking; errors of lower layers pass unchanged) ----

    // Converted to 16 kHz mono first unless already in that format.
    ASRResult transcribe(const platform::audio::AudioPCMBuffer& buffer, TdtDecoderState& decoderState,
                         std::optional<Language> language = std::nullopt);
    // Files estimated above the streaming threshold take the disk-backed path.
    ASRResult transcribe(const std::filesystem::path& file, TdtDecoderState& decoderState,
                         std::optional<Language> language = std::nullopt);
    ASRResult transcribeDiskBacked(const std::filesystem::path& file, std::optional<Language> language = std::nullopt);
    // 16 kHz mono float samples; not retained after return. Long audio keeps
    // its window decodes in `reuse`, when given, for a later transcription.
    ASRResult transcribe(std::span<const float> samples, TdtDecoderState& decoderState,
                         std::optional<Language> language = std::nullopt,
                         const std::shared_ptr<BatchWindowReuseContext>& reuse = nullptr);

    // The sample transcription core: one window up to 240,000 samples, else the long-audio path.
    ASRResult transcribeSamples(std::span<const float> samples, TdtDecoderState& decoderState,
                                std::optional<Language> language = std::nullopt,
                                const std::shared_ptr<BatchWindowReuseContext>& reuse = nullptr);

    // One step of a sliding-window stream: decodes the window (left context
    // included) and merges it with the stream's previous tokens at the seam.
    StreamingWindowResult transcribeStreamingWindow(std::span<const float> samples, TdtDecoderState& decoderState,
                                                    std::span<const int> previousTokens,
                                                    std::optional<std::vector<int>> previousTimestamps,
                                                    int windowFrameOffset, bool isLastChunk,
                                                    std::optional<Language> language, std::int64_t stableTokenCount,
                                                    std::int64_t lastWindowTokenStart);

    // ---- single window ----------------------------------------------------

    // Preprocessor, encoder (or a ladder function) and greedy decoder over one
    // window. The "audio_signal" buffer goes back to the array cache on every path.
    WindowDecodeResult decodeWindow(std::span<const float> windowSamples, std::optional<std::int64_t> realSampleCount,
                                    std::optional<std::int64_t> validFrameCount, InferenceLengthPolicy lengthPolicy,
                                    TdtDecoderState& decoderState, int leadingContextFrames, bool isLastChunk,
                                    std::optional<bool> flushPendingTokens, int windowFrameOffset,
                                    std::optional<Language> language, std::optional<int> emitTokensAfterFrame,
                                    std::optional<int> initialTimeIndex, std::stop_token stop = {});

    // decodeWindow, retried with the other length policies (from a snapshot of
    // the decoder state) when a v3-family window with speech decodes to nothing.
    WindowDecodeResult decodeWindowWithRecovery(std::span<const float> windowSamples,
                                                std::optional<std::int64_t> realSampleCount,
                                                std::optional<std::int64_t> validFrameCount,
                                                TdtDecoderState& decoderState, int leadingContextFrames,
                                                bool isLastChunk, std::optional<bool> flushPendingTokens,
                                                int windowFrameOffset, std::optional<Language> language,
                                                std::optional<int> emitTokensAfterFrame,
                                                std::optional<int> initialTimeIndex, std::stop_token stop = {});

    // "audio_signal" Float32 [1, n] (from the recognizer's array cache) and
    // "audio_length" Int32 [1] = length, or n when absent.
    std::shared_ptr<platform::ml::DictionaryFeatureProvider> makePreprocessorInput(std::span<const float> samples,
                                                                                    std::optional<std::int64_t> length);

    // The encoder's inputs: `primary` itself when it has them all, else each
    // from primary or fallback. ASRError processingFailed names a missing one.
    static std::shared_ptr<const platform::ml::FeatureProvider> buildEncoderInput(
        const platform::ml::Model& model, const std::shared_ptr<const platform::ml::FeatureProvider>& primary,
        const platform::ml::FeatureProvider& fallback);
    // "mel" cut to its first `frames` frames (Float32 batch 1 only).
    static std::shared_ptr<const platform::ml::FeatureProvider> sliceMel(
        const std::shared_ptr<const platform::ml::FeatureProvider>& provider, std::int64_t frames);
    // "mel_length" set to the mel's frame count.
    static std::shared_ptr<const platform::ml::FeatureProvider> withFullMelLength(
        const std::shared_ptr<const platform::ml::FeatureProvider>& provider);
    // Zero-padded to a multiple of 1,280 samples when enabled and the result
    // stays within 240,000; returns the samples and their count.
    static std::pair<std::vector<float>, std::int64_t> padToFrameBoundary(std::span<const float> samples,
                                                                          bool enabled);

    // ---- recovery tests -----------------------------------------------------

    // At least 32,000 of the first `limit` samples with an RMS of at least 0.003.
    static bool hasSpeechEnergy(std::span<const float> samples, std::int64_t limit);
    // Two or more tokens with a mean confidence of at least 0.7.
    static bool isHighConfidenceDecode(const TdtHypothesis& hypothesis);

    // ---- result assembly ----------------------------------------------------

    // The sequences without the vocabulary's "<unk>" ids (a sequence whose
    // length differs from the ids is left as it is).
    TokenSequences removeUnknownTokens(std::span<const int> tokenIds, std::span<const int> timestamps,
                                       std::span<const float> confidences, std::span<const int> durations) const;
    // Sorted by frame; emission delay from TDT_EMISSION_DELAY_FRAMES (default 1).
    std::vector<TokenTiming> buildTokenTimings(std::span<const int> tokenIds, std::span<const int> timestamps,
                                               std::span<const float> confidences,
                                               std::span<const int> durations) const;
    // 0.1 for empty text, 0.5 (with a warning) without matching confidences,
    // else the mean clamped to 0.1...1.
    float calculateConfidence(std::int64_t tokenCount, bool textIsEmpty, std::span<const float> confidences) const;
    // Ids paired with their timestamps, or with -1 when the counts differ.
    static std::vector<TimedToken> makeTimedTokens(std::span<const int> tokenIds,
                                                   std::optional<std::span<const int>> timestamps);

    // ---- vocabulary -----------------------------------------------------------

    // Pieces joined, U+2581 -> space, "<unk>" and unknown ids dropped, spaces and tabs trimmed.
    std::string tokenIdsToText(std::span<const int> tokenIds) const;
    // Each id's piece; "" for an id the vocabulary lacks.
    std::vector<std::string> tokenPieces(std::span<const int> tokenIds) const;
    // Tokens before the trailing word of the installed version.
    std::int64_t tokenCountBeforeTrailingWord(std::span<const int> tokens, std::span<const int> timestamps) const;
    // Text of the trailing word.
    std::string trailingWordText(std::span<const int> tokens) const;
    // The pieces begin inside a word (never for tdtJa).
    bool startsWithWordContinuation(std::span<const std::string> pieces) const;

    // The most tokens the decoder can emit over a window of this many samples:
    // two per encoder frame. Decodes that must not lose a dense window's tail
    // to the decoder's smaller per-call cap use it.
    static std::int64_t fullWindowTokenCap(std::int64_t windowSamples);

private:
    // The chunk pipeline decodes its windows with the full-window cap.
    friend struct ChunkProcessor;

    struct Snapshot;
    Snapshot snapshot() const;
    // The installed set's version, without copying the set (its vocabulary).
    std::optional<AsrModelVersion> loadedVersion() const;

    // `count` recognizers for the chunk pipeline's workers, sharing this one's
    // model set and configuration. Kept for later long transcriptions of the
    // same set, so their array caches are warmed once and their decoder and
    // joint sessions opened once; empty without a set.
    std::vector<std::shared_ptr<AsrManager>> workerRecognizers(std::size_t count);
    // The seam merge's tables of the installed vocabulary, made once per vocabulary.
    std::shared_ptr<const ChunkSeamTables> seamTables() const;
    // One worker: the set's models, with sessions of its own for the decoder and the joint.
    static std::shared_ptr<AsrManager> makeWorkerRecognizer(const ASRConfig& config, const AsrModels& models);

    // decodeWindow and its recovery with an optional raised decoder token cap.
    WindowDecodeResult decodeWindowCapped(std::span<const float> windowSamples,
                                          std::optional<std::int64_t> realSampleCount,
                                          std::optional<std::int64_t> validFrameCount,
                                          InferenceLengthPolicy lengthPolicy, TdtDecoderState& decoderState,
                                          int leadingContextFrames, bool isLastChunk,
                                          std::optional<bool> flushPendingTokens, int windowFrameOffset,
                                          std::optional<Language> language, std::optional<int> emitTokensAfterFrame,
                                          std::optional<int> initialTimeIndex, std::stop_token stop,
                                          std::optional<std::int64_t> tokenCap);
    WindowDecodeResult decodeWindowWithRecoveryCapped(
        std::span<const float> windowSamples, std::optional<std::int64_t> realSampleCount,
        std::optional<std::int64_t> validFrameCount, TdtDecoderState& decoderState, int leadingContextFrames,
        bool isLastChunk, std::optional<bool> flushPendingTokens, int windowFrameOffset,
        std::optional<Language> language, std::optional<int> emitTokensAfterFrame,
        std::optional<int> initialTimeIndex, std::stop_token stop, std::optional<std::int64_t> tokenCap);

    ASRResult transcribeWithProgress(std::span<const float> samples, TdtDecoderState& decoderState,
                                     std::optional<Language> language,
                                     const std::shared_ptr<BatchWindowReuseContext>& reuse = nullptr);
    // Audio longer than one window, read from the source.
    ASRResult transcribeLongAudio(std::shared_ptr<const AudioSampleSource> source, std::int64_t totalSamples,
                                  std::optional<Language> language, std::chrono::steady_clock::time_point startTime,
                                  std::shared_ptr<BatchWindowReuseCache> reuse = nullptr);
    void progressStart(std::int64_t sampleCount);
    void progressEnd(std::int64_t sampleCount, std::exception_ptr error);

    const AppLogger logger_{"ASR"};
    const ASRConfig config_;
    AudioConverter audioConverter_;
    ProgressEmitter progressEmitter_;
    const std::shared_ptr<MLArrayCache> arrayCache_;

    mutable std::mutex mutex_;
    ModelPointer preprocessorModel_;
    ModelPointer encoderModel_;
    std::vector<EncoderLadderFunction> encoderLadder_;
    ModelPointer decoderModel_;
    ModelPointer jointModel_;
    std::shared_ptr<const AsrModels> asrModels_;
    std::shared_ptr<const AsrVocabulary> vocabulary_;
    std::shared_ptr<const std::set<int>> punctuationTokenIds_;
    std::optional<platform::ml::PredictionOptions> predictionOptions_;
    WindowHandler windowHandler_;
    std::vector<std::shared_ptr<AsrManager>> workers_;  // built for asrModels_
    mutable std::shared_ptr<const ChunkSeamTables> seamTables_;  // made for seamTables_->vocabulary
};

}  // namespace ombrisonic
