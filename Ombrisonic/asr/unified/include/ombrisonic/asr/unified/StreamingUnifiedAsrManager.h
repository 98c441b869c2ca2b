#pragma once
// Low-latency streaming recognition over the unified models: fixed windows of left
// context, new chunk and look-ahead, one encoder run per window, only the new frames
// decoded by a decoder whose state runs across windows.
//
// An actor: every call is safe from any thread. The engine's lock is held for one
// window and released between windows, so reset() and cleanup() wait for a window in
// flight; one drain runs at a time. Callbacks run after the lock is released.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ombrisonic/asr/TokenTiming.h"
#include "ombrisonic/asr/WordTiming.h"
#include "ombrisonic/asr/streaming/StreamingAsrManager.h"
#include "ombrisonic/asr/unified/UnifiedConfig.h"
#include "ombrisonic/asr/unified/UnifiedStreamingWindower.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/vocabulary/VocabularyBoostingSession.h"
#include "platform/ml/ML.h"

namespace ombrisonic {

class AppLogger;
class AudioConverter;
class Tokenizer;
class UnifiedMelExtractor;
class UnifiedRnntDecoder;

class StreamingUnifiedAsrManager final : public StreamingAsrManager {
public:
    // Encoder outputs by name, the window-local frames decoded [first, second), the
    // window's first absolute encoder frame.
    using EncoderOutputCallback =
        std::function<void(const std::map<std::string, std::shared_ptr<platform::ml::MultiArray>>&,
                           std::pair<std::int64_t, std::int64_t>, std::int64_t)>;

    // Without a configuration the encoder runs on CPU and Neural Engine with low-precision accumulation.
    StreamingUnifiedAsrManager(std::optional<platform::ml::ModelConfiguration> configuration, UnifiedConfig config,
                               UnifiedEncoderPrecision encoderPrecision);
    ~StreamingUnifiedAsrManager() override;

    // Family display name + " (" + latency + "ms)".
    std::string displayName() const override;
    const UnifiedConfig& config() const noexcept { return config_; }
    UnifiedEncoderPrecision encoderPrecision() const noexcept { return encoderPrecision_; }
    platform::ml::ModelConfiguration mlConfiguration() const;
    void setMlConfiguration(platform::ml::ModelConfiguration configuration);

    void loadModels() override;
    // The family's repository under `baseFolder` (default: the models folder), downloaded
    // when files are missing, then loaded with recovery. A given configuration replaces the stored one.
    void loadModels(const std::optional<std::filesystem::path>& baseFolder,
                    const std::optional<platform::ml::ModelConfiguration>& configuration = std::nullopt,
                    const ProgressHandler& progressHandler = {});
    // The models of an existing folder; no download. A failure leaves the models stored before it.
    void loadModelsFrom(const std::filesystem::path& modelFolder);

    void appendAudio(const platform::audio::AudioPCMBuffer& buffer) override;
    // 16 kHz mono float samples, appended as they are.
    void appendSamples(std::span<const float> samples);
    using StreamingAsrManager::processBufferedAudio;
    // Every complete window; throws ASRError(notInitialized) before loading.
    void processBufferedAudio(std::stop_token stop) override;
    // The last window over whatever is left, nothing held back; the transcript.
    using StreamingAsrManager::finish;
    std::string finish(std::stop_token stop) override;
    void reset() override;
    void cleanup() noexcept override;

    void setPartialTranscriptCallback(StreamingTranscriptCallback callback) override;
    void setEncoderOutputCallback(EncoderOutputCallback callback);
    // Trimmed of leading and trailing spaces and tabs.
    std::string getPartialTranscript() const override;
    // Seconds from the start of the stream; each timing is handed out once by either call.
    std::vector<TokenTiming> consumeTokenTimings();
    std::vector<WordTiming> consumeWordTimings();
    std::vector<std::int64_t> accumulatedTokenIds() const;
    std::int64_t processedChunks() const;

    // Corrects the text against `vocabulary` from here on, segment by segment: about every
    // 15 s of audio while streaming, everything at finish. The text decoded so far is kept
    // as it is. Throws the session's construction error and then changes nothing.
    void configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                     const std::optional<VocabularyRescorer::Config>& config = std::nullopt,
                                     VocabularyBoostingSession::Thresholds thresholds =
                                         VocabularyBoostingSession::Thresholds::defaultThresholds());
    bool isVocabularyBoostingActive() const;
    // The replacements applied since the last call, in order; each is handed out once.
    std::vector<RescoringResult> consumeVocabularyReplacements();

    // What the rescoring holds: its audio as absolute samples [audioStart, audioStart +
    // audioSamples), the decoded timings not yet committed and the committed text.
    struct VocabularyBufferState {
        std::int64_t audioStart = 0;
        std::int64_t audioSamples = 0;
        std::size_t uncommittedTimings = 0;
        std::string committedText;
    };
    VocabularyBufferState vocabularyBufferState() const;

    // Bytes the stream holds besides the models: buffers, decoder state, timings.
    std::int64_t heldBytes() const;
    // Time spent inside the loaded models' runs since they loaded.
    std::chrono::nanoseconds modelRunTime() const;

private:
    struct Notifications {
        StreamingTranscriptCallback partial;
        std::string partialText;
        EncoderOutputCallback encoderOutput;
        std::map<std::string, std::shared_ptr<platform::ml::MultiArray>> encoderOutputs;
        std::pair<std::int64_t, std::int64_t> range;
        std::int64_t startFrame = 0;
        void deliver() const;
    };

    void drain(bool isFinal, std::stop_token stop);  // the caller holds drainMutex_
    // One segment commit (all that remains when forced). The rescoring runs outside the
    // engine's lock; the caller holds drainMutex_.
    void rescoreVocabularySegment(bool force);
    void dropVocabAudio(std::int64_t count);
    void appendVocabAudio(std::span<const float> samples);
    Notifications processWindow(const UnifiedStreamingWindower::Window& window);
    void appendEmissionText(std::span<const std::int64_t> tokens, std::span<const std::int64_t> frames,
                            std::span<const float> probs);
    void trimConsumedSamples();
    std::string currentTranscriptLocked() const;
    void resetLocked();
    platform::ml::ModelConfiguration encoderConfiguration() const;

    std::unique_ptr<AppLogger> logger_;
    const UnifiedConfig config_;
    const UnifiedEncoderPrecision encoderPrecision_;
    std::mutex drainMutex_;  // taken before mutex_, never the other way round
    mutable std::mutex mutex_;
    std::shared_ptr<platform::ml::Model> encoder_;
    std::shared_ptr<platform::ml::Model> decoder_;
    std::shared_ptr<platform::ml::Model> jointDecision_;
    std::unique_ptr<UnifiedMelExtractor> melExtractor_;
    std::shared_ptr<platform::ml::MultiArray> promptIdArray_;
    std::unique_ptr<AudioConverter> audioConverter_;
    std::shared_ptr<const Tokenizer> tokenizer_;
    std::vector<float> samples_;
    std::int64_t samplesGlobalStart_ = 0;
    UnifiedStreamingWindower windower_;
    std::unique_ptr<UnifiedRnntDecoder> rnntDecoder_;
    std::vector<std::int64_t> accumulatedTokenIds_;
    std::string transcriptCache_;
    std::vector<TokenTiming> pendingTokenTimings_;
    StreamingTranscriptCallback partialCallback_;
    EncoderOutputCallback onEncoderOutput_;
    std::int64_t processedChunks_ = 0;
    platform::ml::ModelConfiguration mlConfiguration_;
    std::vector<float> windowBuffer_;  // one window, reused

    // Vocabulary rescoring: active exactly when a session is present.
    std::shared_ptr<const VocabularyBoostingSession> vocabularyBoosting_;
    std::string rescoredTranscript_;
    std::vector<TokenTiming> vocabTimings_;  // decoded while boosting, not yet committed; "▁" already a space
    std::vector<float> vocabAudio_;          // ends at the newest appended sample
    std::int64_t vocabAudioGlobalStart_ = 0;  // absolute index of vocabAudio_[0]
    const double vocabSegmentSeconds_ = 15.0;
    const double vocabPreRollSeconds_ = 1.0;
    std::vector<RescoringResult> pendingVocabReplacements_;
    // Counts resets, so a commit whose timings a reset replaced while it rescored is dropped.
    std::uint64_t streamGeneration_ = 0;
};

}  // namespace ombrisonic
