#pragma once
// Live transcription over the batch recognizer: audio buffers go in through
// streamAudio, overlapping windows (left context + chunk + right context) are
// decoded one after another with a decoder state carried between them, and
// results leave through two streams (transcription updates, token revisions)
// and the text finish() returns.
//
// Thread-safe: every field sits behind one private mutex that is never held
// across the recognizer or the vocabulary rescoring, so reset, cancel and the
// property reads run while a window decodes. A reset or restart landing during
// a window drops that window's result (a generation counter), so its tokens
// never enter the new transcript. The recognition task is a thread of the
// manager reading the unbounded audio input; streamAudio only enqueues.
// Create with create(); subscriptions hold the manager weakly.

#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/RescoringResult.h"
#include "ombrisonic/asr/TdtDecoderState.h"
#include "ombrisonic/asr/streaming/SlidingWindowAsrConfig.h"
#include "ombrisonic/asr/streaming/SlidingWindowAsrError.h"
#include "ombrisonic/asr/streaming/SlidingWindowSubscription.h"
#include "ombrisonic/asr/streaming/SlidingWindowTokenCursor.h"
#include "ombrisonic/asr/streaming/SlidingWindowTokenRevision.h"
#include "ombrisonic/asr/streaming/SlidingWindowTranscriptionUpdate.h"
#include "ombrisonic/asr/streaming/SlidingWindowVocabularyBoosting.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/AudioSource.h"
#include "ombrisonic/vocabulary/CtcModels.h"
#include "ombrisonic/vocabulary/CustomVocabularyContext.h"
#include "ombrisonic/vocabulary/VocabularyBoostingSession.h"
#include "ombrisonic/vocabulary/VocabularyRescorer.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/concurrency/Channel.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace ombrisonic {

class SlidingWindowAsrManager : public std::enable_shared_from_this<SlidingWindowAsrManager> {
public:
    using UpdateSubscription = SlidingWindowSubscription<SlidingWindowTranscriptionUpdate>;
    using TokenSubscription = SlidingWindowSubscription<SlidingWindowTokenUpdate>;

    static std::shared_ptr<SlidingWindowAsrManager> create(
        SlidingWindowAsrConfig config = SlidingWindowAsrConfig::defaultConfig());
    // Stops and joins the recognition task; open streams end with a cancellation error.
    ~SlidingWindowAsrManager();
    SlidingWindowAsrManager(const SlidingWindowAsrManager&) = delete;
    SlidingWindowAsrManager& operator=(const SlidingWindowAsrManager&) = delete;

    // Builds a boosting session over the vocabulary and the loaded CTC models;
    // windows decoded afterwards are rescored through it. The session's error
    // passes unchanged and leaves the earlier boosting in place. config absent:
    // the rescorer's default configuration.
    void configureVocabularyBoosting(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                                     const std::optional<VocabularyRescorer::Config>& config = std::nullopt,
                                     VocabularyBoostingSession::Thresholds thresholds =
                                         VocabularyBoostingSession::Thresholds::defaultThresholds());
    // The same with a boosting of the caller's own; null turns boosting off.
    void configureVocabularyBoosting(std::shared_ptr<SlidingWindowVocabularyBoosting> boosting);

    // Downloads (unless present) and loads the v3 int8 set from the folder or
    // the default one. Download and load errors pass unchanged.
    void loadModels(const std::optional<std::filesystem::path>& folder, const ProgressHandler& progress = {});
    // A new recognizer with asrConfig() holding the models, replacing any earlier one.
    void loadModels(const AsrModels& models);

    // Validates the configuration (SlidingWindowAsrError invalidConfiguration),
    // needs a recognizer (ASRError notInitialized), ends the previous job's
    // token stream with unavailableJob, cancels and joins a task still reading
    // the input, starts a new job and its recognition task.
    void startStreaming(AudioSource source);

    // Enqueues the buffer (any format); never waits, never fails. Dropped once the input is closed.
    void streamAudio(const platform::audio::AudioPCMBuffer& buffer);

    // A new update stream; it takes the place of an earlier subscriber, whose
    // stream ends normally.
    UpdateSubscription transcriptionUpdates();
    // The one token stream of the manager's life, available only before the
    // first streamAudio: a second subscription ends at once with
    // multipleSubscribers, a late one with unavailableJob.
    TokenSubscription tokenUpdates();

    // Closes the input, waits for the task (queued buffers, then the last
    // windows) and returns the final text. Throws the last window error when
    // every window failed, and invalidLineage when the terminal revision is refused.
    std::string finish();
    // Empties transcripts, samples, tokens and counters; the token stream ends
    // with a cancellation error. Input, task and update stream stay.
    void reset();
    // Closes the input, stops the task without the last windows and waits for it.
    void cancel();
    // cancel, then drops the recognizer.
    void cleanup();

    std::string volatileTranscript() const;
    std::string confirmedTranscript() const;
    AudioSource source() const;
    const SlidingWindowAsrConfig& config() const noexcept { return config_; }
    std::int64_t processedChunks() const;
    std::int64_t failedWindowCount() const;
    // The recognizer, for callers that measure its models.
    std::shared_ptr<AsrManager> recognizer() const;

    // Error recovery after a failed window or buffer (logged, and the decoder
    // state replaced for model errors and errors of other types).
    void attemptErrorRecovery(const std::exception& error);

private:
    explicit SlidingWindowAsrManager(SlidingWindowAsrConfig config);

    struct WindowCut {
        std::vector<float> samples;
        std::int64_t start = 0;
        std::int64_t centerLength = 0;  // how far the centre advances after the window
        bool isLastChunk = false;
    };

    // ---- recognition task (SlidingWindowAsrManager.cpp) ----
    void runRecognition(std::stop_token stop);
    void recognize(std::stop_token stop);
    void stopTask();
    void finishTokenStreamLocked(std::exception_ptr error);
    void tokenSubscriptionTerminated(const std::string& subscriberID);
    void updateSubscriptionTerminated(const std::shared_ptr<platform::Channel<SlidingWindowTranscriptionUpdate>>& channel);
    TdtDecoderState freshDecoderStateLocked() const;

    // ---- windows (SlidingWindowProcessing.cpp) ----
    void appendAndProcess(std::vector<float> samples, std::stop_token stop);
    void flushRemainingWindows(std::stop_token stop);
    std::optional<WindowCut> nextWindowLocked(bool flushing) const;
    // Decodes one window; false when a reset or restart overtook it.
    bool processWindow(const WindowCut& cut, std::uint64_t generation, std::stop_token stop);
    void windowFailedLocked(const std::exception_ptr& error, bool cancelled);
    void resetDecoderStateLocked();
    void attemptErrorRecoveryLocked(const std::exception& error);
    std::string joinerLocked() const;

    const AppLogger logger_{"SlidingWindowASR"};
    const SlidingWindowAsrConfig config_;
    const std::int64_t chunkSamples_;
    const std::int64_t leftSamples_;
    const std::int64_t rightSamples_;
    AudioConverter audioConverter_;
    const std::shared_ptr<platform::Channel<platform::audio::AudioPCMBuffer>> input_;
    std::atomic<bool> hasAcceptedAudio_{false};

    mutable std::mutex mutex_;
    std::uint64_t generation_ = 0;  // bumped by reset and every start
    std::shared_ptr<platform::Channel<SlidingWindowTranscriptionUpdate>> updateContinuation_;
    std::shared_ptr<platform::Channel<SlidingWindowTokenUpdate>> tokenContinuation_;
    std::optional<std::string> tokenSubscriberID_;
    SlidingWindowTokenCursor tokenCursor_;
    std::int64_t publishedStableTokenCount_ = 0;
    bool tokenSubscriptionClosed_ = false;
    bool hasStartedStreaming_ = false;
    std::shared_ptr<AsrManager> asrManager_;
    AudioSource audioSource_ = AudioSource::microphone;
    std::optional<TdtDecoderState> decoderState_;
    std::vector<int> accumulatedTokens_;
    std::vector<int> accumulatedTokenTimestamps_;
    std::optional<std::string> lastWindowRenderedLastWord_;
    std::vector<RescoringResult> lastWindowReplacements_;
    std::int64_t lastWindowTokenStart_ = 0;
    std::vector<float> sampleBuffer_;
    std::int64_t bufferStartIndex_ = 0;
    std::int64_t nextWindowCenterStart_ = 0;
    std::string volatileTranscript_;
    std::string confirmedTranscript_;
    std::int64_t processedChunks_ = 0;
    std::int64_t failedWindowCount_ = 0;
    std::optional<SlidingWindowAsrError> lastWindowError_;
    std::shared_ptr<SlidingWindowVocabularyBoosting> vocabularyBoosting_;

    std::mutex taskMutex_;  // serialises starting, stopping and joining the task
    std::jthread recognizerTask_;
};

}  // namespace ombrisonic
