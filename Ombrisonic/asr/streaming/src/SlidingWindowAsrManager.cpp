/*
 * Runs speech recognition over a stream of audio buffers on one worker thread. Callers push
 * buffers into a channel; the worker resamples them, cuts overlapping windows, decodes each one
 * and publishes text and token updates. Models have to be loaded before startStreaming(), and
 * finish() ends the input, waits for the worker and returns the text, while cancel() drops what is
 * left. mutex_ guards transcript, decoder and subscriber state, taskMutex_ guards the worker
 * thread, and where both are held taskMutex_ is taken first. The worker has to be joined without
 * mutex_, because it takes that lock itself.
 */
#include "ombrisonic/asr/streaming/SlidingWindowAsrManager.h"

#include "SlidingWindowSessionBoosting.h"
#include "SlidingWindowTranscript.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/streaming/SlidingWindowTokenStreamError.h"
#include "ombrisonic/foundation/TextFormatting.h"
#include "platform/concurrency/CancellationError.h"

#include <cmath>
#include <utility>

namespace ombrisonic {

namespace {

std::exception_ptr slidingTokenError(SlidingWindowTokenStreamError::Code code) {
    return std::make_exception_ptr(SlidingWindowTokenStreamError(code));
}

// Has to truncate exactly as the configuration does, and expects finite seconds in range, which
// the constructor tests before calling.
std::int64_t slidingSamplesOf(double seconds) { return static_cast<std::int64_t>(seconds * 16000.0); }

}  // namespace

std::shared_ptr<SlidingWindowAsrManager> SlidingWindowAsrManager::create(SlidingWindowAsrConfig config) {
    // Shared ownership is required, since the subscription methods call weak_from_this().
    return std::shared_ptr<SlidingWindowAsrManager>(new SlidingWindowAsrManager(std::move(config)));
}

SlidingWindowAsrManager::SlidingWindowAsrManager(SlidingWindowAsrConfig config)
    : config_(std::move(config)),
      // Garbage seconds give 0 here; validate() refuses them before any window is cut.
      chunkSamples_(std::isfinite(config_.chunkSeconds) && std::abs(config_.chunkSeconds) < 1e9
                        ? slidingSamplesOf(config_.chunkSeconds) : 0),
      leftSamples_(std::isfinite(config_.leftContextSeconds) && std::abs(config_.leftContextSeconds) < 1e9
                       ? slidingSamplesOf(config_.leftContextSeconds) : 0),
      rightSamples_(std::isfinite(config_.rightContextSeconds) && std::abs(config_.rightContextSeconds) < 1e9
                        ? slidingSamplesOf(config_.rightContextSeconds) : 0),
      audioConverter_(std::nullopt, AudioConverter::ResamplerQuality::balanced, false),
      input_(std::make_shared<platform::Channel<platform::audio::AudioPCMBuffer>>()),
      tokenCursor_(SlidingWindowTokenCursor::start()) {
    logger_.info("Initialized SlidingWindowAsrManager with config: chunk=" + decimalText(config_.chunkSeconds) +
                 "s left=" + decimalText(config_.leftContextSeconds) + "s right=" +
                 decimalText(config_.rightContextSeconds) + "s");
}

SlidingWindowAsrManager::~SlidingWindowAsrManager() {
    input_->close();
    {
        // The scope ends before stopTask(): a worker that is winding down needs this mutex, so
        // joining it with the lock held would deadlock.
        std::lock_guard lock(mutex_);
        finishTokenStreamLocked(std::make_exception_ptr(platform::CancellationError()));
    }
    stopTask();
}

void SlidingWindowAsrManager::configureVocabularyBoosting(const CustomVocabularyContext& vocabulary,
                                                          const CtcModels& ctcModels,
                                                          const std::optional<VocabularyRescorer::Config>& config,
                                                          VocabularyBoostingSession::Thresholds thresholds) {
    // Built before anything is stored, so a failure keeps the earlier boosting.
    VocabularyBoostingSession session(vocabulary, ctcModels, config, thresholds);
    configureVocabularyBoosting(
        makeSessionBoosting(std::move(session), static_cast<std::int64_t>(vocabulary.terms().size())));
}

void SlidingWindowAsrManager::configureVocabularyBoosting(std::shared_ptr<SlidingWindowVocabularyBoosting> boosting) {
    // Read before the pointer is moved away below. A null boosting counts as 0 terms.
    const std::int64_t terms = boosting ? boosting->termCount() : 0;
    {
        std::lock_guard lock(mutex_);
        // Null turns boosting off. A window already being decoded keeps the pointer it copied, so
        // the change takes effect with the next window.
        vocabularyBoosting_ = std::move(boosting);
    }
    logger_.info("Vocabulary boosting configured with " + std::to_string(terms) +
                 " terms (isLargeVocab: " + (terms > 10 ? "true" : "false") + ")");
}

void SlidingWindowAsrManager::loadModels(const std::optional<std::filesystem::path>& folder,
                                         const ProgressHandler& progress) {
    logger_.info("Loading ASR models...");
    const auto units = platform::ml::ComputeUnits::cpuAndNeuralEngine;
    // Download and load have to name the same version, precision and compute units, or the second
    // step would look for something other than what the first one fetched.
    const std::filesystem::path modelFolder =
        AsrModels::download(folder, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8, units, progress);
    loadModels(AsrModels::load(modelFolder, std::nullopt, AsrModelVersion::v3, ParakeetEncoderPrecision::int8, units,
                               progress));
}

void SlidingWindowAsrManager::loadModels(const AsrModels& models) {
    logger_.info("Loading SlidingWindowAsrManager with provided models");
    auto recognizer = std::make_shared<AsrManager>(config_.asrConfig());
    {
        std::lock_guard lock(mutex_);
        asrManager_ = recognizer;
    }
    // Loading happens outside the lock, so calls that read the transcript or the counters are not
    // held up by it.
    recognizer->loadModels(models);
    logger_.info("SlidingWindowAsrManager loaded successfully");
}

// The caller holds mutex_ and has checked that asrManager_ is set. The state is sized by the
// decoder layer count of the current recognizer, so another recognizer needs a new state.
TdtDecoderState SlidingWindowAsrManager::freshDecoderStateLocked() const {
    return TdtDecoderState::make(asrManager_->decoderLayerCount());
}

void SlidingWindowAsrManager::startStreaming(AudioSource source) {
    // Throws before anything has changed, so a bad configuration leaves a running job alone.
    config_.validate();
    std::lock_guard taskLock(taskMutex_);
    // Made before the old task is stopped: if the recognizer is missing or the state cannot be
    // built, the exception leaves the earlier job running.
    std::optional<TdtDecoderState> state;
    {
        std::lock_guard lock(mutex_);
        if (!asrManager_) throw ASRError::notInitialized();
        logger_.info("Starting sliding-window ASR engine for source: " + std::string(toString(source)) + "...");
        state = freshDecoderStateLocked();
        // On a first start the token stream stays open for a subscriber who registered beforehand.
        // On a restart it belongs to the old job, whose tokens the new one does not continue, so
        // it is closed with an error.
        if (hasStartedStreaming_) {
            finishTokenStreamLocked(slidingTokenError(SlidingWindowTokenStreamError::Code::unavailableJob));
        }
    }
    // Two tasks must never read the one input: an earlier one still waiting is stopped first.
    stopTask();
    {
        std::lock_guard lock(mutex_);
        hasStartedStreaming_ = true;
        audioSource_ = source;
        decoderState_ = std::move(*state);
        tokenCursor_ = SlidingWindowTokenCursor::start();
        // Token lists, cursor and decoder state go back to the start together, because later
        // windows count positions in all of them. Transcript text, processedChunks_ and buffered
        // audio carry over a restart; reset() is what clears those.
        publishedStableTokenCount_ = 0;
        accumulatedTokens_.clear();
        accumulatedTokenTimestamps_.clear();
        lastWindowRenderedLastWord_.reset();
        lastWindowReplacements_.clear();
        lastWindowTokenStart_ = 0;
        failedWindowCount_ = 0;
        lastWindowError_.reset();
        generation_ += 1;
    }
    // The thread holds a plain this pointer. That works because the destructor joins it before the
    // members are destroyed.
    recognizerTask_ = std::jthread([this](std::stop_token stop) { runRecognition(stop); });
    logger_.info("Sliding-window ASR engine started successfully");
}

void SlidingWindowAsrManager::stopTask() {
    // A thread that was never started is not joinable, which makes the call harmless on the first
    // start.
    if (recognizerTask_.joinable()) {
        recognizerTask_.request_stop();
        recognizerTask_.join();
    }
}

void SlidingWindowAsrManager::runRecognition(std::stop_token stop) {
    try {
        recognize(stop);
    } catch (const std::exception& error) {
        // Nothing may escape a thread; what the window steps did not catch ends the job.
        logger_.error(std::string("Recognition task failed: ") + error.what());
        std::lock_guard lock(mutex_);
        // Hands the original exception to the token subscriber, who would otherwise wait on a
        // stream that no longer has a writer.
        finishTokenStreamLocked(std::current_exception());
    }
}

// Loops over receive, resample and window processing. A stop request closes the token stream with
// CancellationError, the end of the input leads to the flush, and a buffer that cannot be
// converted is skipped while the loop goes on.
void SlidingWindowAsrManager::recognize(std::stop_token stop) {
    logger_.info("Recognition task started, waiting for audio...");
    for (;;) {
        std::optional<platform::audio::AudioPCMBuffer> buffer;
        try {
            buffer = input_->receive(stop);
        } catch (const platform::CancellationError&) {
            std::lock_guard lock(mutex_);
            finishTokenStreamLocked(std::make_exception_ptr(platform::CancellationError()));
            return;
        }
        // An empty result means the input was closed and has nothing more to give, as opposed to a
        // stop request, which arrives as an exception.
        if (!buffer) break;
        std::vector<float> samples;
        try {
            samples = audioConverter_.resampleBuffer(*buffer);
        } catch (const platform::CancellationError&) {
            std::lock_guard lock(mutex_);
            finishTokenStreamLocked(std::current_exception());
            return;
        } catch (const std::exception& error) {
            // A conversion that fails after a stop request counts as cancellation, so it is
            // neither logged as an audio error nor sent through recovery.
            if (stop.stop_requested()) {
                std::lock_guard lock(mutex_);
                finishTokenStreamLocked(std::make_exception_ptr(platform::CancellationError()));
                return;
            }
            std::lock_guard lock(mutex_);
            // A skipped buffer leaves a gap that a token subscriber could not detect, so the token
            // stream ends here with the original error. Transcript updates continue with the next
            // buffer.
            tokenSubscriptionClosed_ = true;
            if (tokenContinuation_) {
                tokenContinuation_->close(std::current_exception());
                tokenContinuation_.reset();
            }
            const auto wrapped = SlidingWindowAsrError::audioBufferProcessingFailed(error.what());
            logger_.error(std::string("Audio buffer processing error: ") + wrapped.what());
            // For this error code recovery just logs; the decoder state is kept and
            // failedWindowCount_ is not raised, since no window was involved.
            attemptErrorRecoveryLocked(wrapped);
            continue;
        }
        // Lets go of the input buffer before decoding, which can take much longer than the
        // conversion.
        buffer.reset();
        appendAndProcess(std::move(samples), stop);
        // appendAndProcess() also returns when stopped and does not say so, hence the check and
        // the closing of the token stream here.
        if (stop.stop_requested()) {
            std::lock_guard lock(mutex_);
            finishTokenStreamLocked(std::make_exception_ptr(platform::CancellationError()));
            return;
        }
    }
    if (stop.stop_requested()) return;
    // Shortened windows may be cut only now. Before the end of the input, more audio could still
    // complete them.
    flushRemainingWindows(stop);
    if (!stop.stop_requested()) logger_.info("Recognition task completed");
}

void SlidingWindowAsrManager::streamAudio(const platform::audio::AudioPCMBuffer& buffer) {
    // Set before the buffer is sent, so that once audio is in the channel tokenUpdates() turns new
    // subscribers away. They would miss the first tokens.
    hasAcceptedAudio_.store(true);
    input_->send(buffer);
}

// There is one subscriber at a time and the newest wins, in contrast to tokenUpdates(), where the
// first one wins.
SlidingWindowAsrManager::UpdateSubscription SlidingWindowAsrManager::transcriptionUpdates() {
    auto channel = std::make_shared<platform::Channel<SlidingWindowTranscriptionUpdate>>();
    std::shared_ptr<platform::Channel<SlidingWindowTranscriptionUpdate>> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(updateContinuation_, channel);
    }
    // The subscriber it replaces would otherwise wait for ever.
    if (previous) previous->close();
    // A weak pointer keeps a forgotten subscription from holding the manager alive, and turns a
    // late termination into a no-op once the manager is gone.
    std::weak_ptr<SlidingWindowAsrManager> weak = weak_from_this();
    return UpdateSubscription(channel, [weak, channel] {
        if (auto self = weak.lock()) self->updateSubscriptionTerminated(channel);
    });
}

void SlidingWindowAsrManager::updateSubscriptionTerminated(
    const std::shared_ptr<platform::Channel<SlidingWindowTranscriptionUpdate>>& channel) {
    std::lock_guard lock(mutex_);
    // Compares channels because the ending subscription may already have been replaced: if B took
    // over from A, the end of A must not disconnect B.
    if (updateContinuation_ == channel) updateContinuation_.reset();
}

// Refusals are not thrown. The caller gets a channel that is already closed with the reason, and
// no termination callback, so dropping it cannot affect the real subscriber.
SlidingWindowAsrManager::TokenSubscription SlidingWindowAsrManager::tokenUpdates() {
    auto channel = std::make_shared<platform::Channel<SlidingWindowTokenUpdate>>();
    std::lock_guard lock(mutex_);
    // The ID stays set after its owner leaves, so a later call is still refused as a second
    // subscriber.
    if (tokenSubscriberID_) {
        channel->close(slidingTokenError(SlidingWindowTokenStreamError::Code::multipleSubscribers));
        return TokenSubscription(channel, nullptr);
    }
    // Revisions build on the ones before them, so joining after audio has gone in, or after the
    // stream has closed, is refused.
    if (tokenSubscriptionClosed_ || hasAcceptedAudio_.load()) {
        channel->close(slidingTokenError(SlidingWindowTokenStreamError::Code::unavailableJob));
        return TokenSubscription(channel, nullptr);
    }
    const std::string id = newUUIDText();
    tokenSubscriberID_ = id;
    tokenContinuation_ = channel;
    std::weak_ptr<SlidingWindowAsrManager> weak = weak_from_this();
    return TokenSubscription(channel, [weak, id] {
        if (auto self = weak.lock()) self->tokenSubscriptionTerminated(id);
    });
}

void SlidingWindowAsrManager::tokenSubscriptionTerminated(const std::string& subscriberID) {
    std::lock_guard lock(mutex_);
    if (tokenSubscriberID_ != subscriberID) return;
    tokenContinuation_.reset();
    // Closes the stream for good, while recognition itself carries on without token updates.
    tokenSubscriptionClosed_ = true;
}

// The caller holds mutex_. Repeated calls are fine: after the first one there is no continuation
// left, so the subscriber sees the first reason and later ones are dropped.
void SlidingWindowAsrManager::finishTokenStreamLocked(std::exception_ptr error) {
    tokenSubscriptionClosed_ = true;
    if (tokenContinuation_) tokenContinuation_->close(std::move(error));
    tokenContinuation_.reset();
}

std::string SlidingWindowAsrManager::finish() {
    logger_.info("Finishing sliding-window ASR...");
    // Comes before the join, since the worker leaves its receive loop and flushes the last windows
    // when the input ends; without it the join would wait for ever.
    input_->close();
    {
        std::lock_guard taskLock(taskMutex_);
        if (recognizerTask_.joinable()) recognizerTask_.join();
    }
    std::unique_lock lock(mutex_);
    // Throws only if not one window succeeded: 0 processed and 3 failed is an error, 5 processed
    // and 1 failed returns text with a warning, and no windows at all returns normally.
    if (processedChunks_ == 0 && lastWindowError_) {
        logger_.error("All " + std::to_string(failedWindowCount_) +
                      " window(s) failed to process; throwing last error instead of returning an empty transcript");
        const SlidingWindowAsrError error = *lastWindowError_;
        finishTokenStreamLocked(std::make_exception_ptr(error));
        throw error;
    }
    if (failedWindowCount_ > 0) {
        logger_.warning(std::to_string(failedWindowCount_) +
                        " window(s) failed during streaming; transcript may be missing segments");
    }
    std::string text;
    // Without boosting the whole token list is decoded in one pass, which avoids joins at window
    // borders. With boosting the replaced words exist only in the transcripts, so the text has to
    // come from there.
    if (!vocabularyBoosting_ && !accumulatedTokens_.empty() && asrManager_) {
        text = asrManager_->tokenIdsToText(accumulatedTokens_);
    } else {
        text = SlidingWindowTranscript::joinNonEmpty(confirmedTranscript_, volatileTranscript_,
                                                     asrManager_ ? joinerLocked() : " ");
    }
    if (tokenContinuation_) {
        try {
            // The terminal update tells the subscriber that the job is complete. If the cursor
            // refuses to make one, the stream is closed with that error and the caller gets it
            // too.
            SlidingWindowTokenUpdate terminal = tokenCursor_.makeTerminalUpdate();
            tokenContinuation_->send(std::move(terminal));
            tokenContinuation_->close();
            tokenContinuation_.reset();
        } catch (const SlidingWindowTokenStreamError&) {
            finishTokenStreamLocked(std::current_exception());
            throw;
        }
    }
    // The normal path closes the channel directly and not through finishTokenStreamLocked(), so
    // the flag is set here.
    tokenSubscriptionClosed_ = true;
    logger_.info("Final transcription: " + std::to_string(SlidingWindowTranscript::characterCount(text)) +
                 " characters");
    return text;
}

// Does not stop the worker. Audio that arrives afterwards is transcribed from a clean state, but
// without token updates, as that stream is closed.
void SlidingWindowAsrManager::reset() {
    std::lock_guard lock(mutex_);
    finishTokenStreamLocked(std::make_exception_ptr(platform::CancellationError()));
    generation_ += 1;  // a window in flight now finds its result stale
    volatileTranscript_.clear();
    confirmedTranscript_.clear();
    processedChunks_ = 0;
    failedWindowCount_ = 0;
    lastWindowError_.reset();
    // The buffer and the two positions below are cleared as one, because window offsets are
    // computed from all three.
    sampleBuffer_.clear();
    bufferStartIndex_ = 0;
    nextWindowCenterStart_ = 0;
    if (asrManager_) decoderState_ = freshDecoderStateLocked();
    accumulatedTokens_.clear();
    accumulatedTokenTimestamps_.clear();
    lastWindowRenderedLastWord_.reset();
    lastWindowReplacements_.clear();
    lastWindowTokenStart_ = 0;
    logger_.info("SlidingWindowAsrManager reset for source: " + std::string(toString(audioSource_)));
}

void SlidingWindowAsrManager::cancel() {
    {
        std::lock_guard lock(mutex_);
        // Done before waiting for the worker, so a token subscriber learns of the cancellation
        // without having to sit through the decode in progress.
        finishTokenStreamLocked(std::make_exception_ptr(platform::CancellationError()));
    }
    std::lock_guard taskLock(taskMutex_);
    // Stop before closing: a task that saw the input end first would flush the last windows.
    if (recognizerTask_.joinable()) recognizerTask_.request_stop();
    input_->close();
    {
        std::lock_guard lock(mutex_);
        if (updateContinuation_) updateContinuation_->close();
    }
    if (recognizerTask_.joinable()) recognizerTask_.join();
    logger_.info("SlidingWindowAsrManager cancelled");
}

void SlidingWindowAsrManager::cleanup() {
    // Joins the worker, so no window is using the recognizer when its resources are released
    // below.
    cancel();
    std::shared_ptr<AsrManager> recognizer;
    {
        std::lock_guard lock(mutex_);
        // Detached under the lock and cleaned up outside it; readers then see no recognizer in
        // place of one that is half released.
        recognizer = std::exchange(asrManager_, nullptr);
    }
    if (recognizer) recognizer->cleanup();
    logger_.info("SlidingWindowAsrManager resources cleaned up");
}

std::string SlidingWindowAsrManager::volatileTranscript() const {
    std::lock_guard lock(mutex_);
    return volatileTranscript_;
}

std::string SlidingWindowAsrManager::confirmedTranscript() const {
    std::lock_guard lock(mutex_);
    return confirmedTranscript_;
}

AudioSource SlidingWindowAsrManager::source() const {
    std::lock_guard lock(mutex_);
    return audioSource_;
}

std::int64_t SlidingWindowAsrManager::processedChunks() const {
    std::lock_guard lock(mutex_);
    return processedChunks_;
}

std::int64_t SlidingWindowAsrManager::failedWindowCount() const {
    std::lock_guard lock(mutex_);
    return failedWindowCount_;
}

// The returned pointer shares ownership, so the object outlives cleanup() for as long as a caller
// holds it, though its resources are released by then.
std::shared_ptr<AsrManager> SlidingWindowAsrManager::recognizer() const {
    std::lock_guard lock(mutex_);
    return asrManager_;
}

}  // namespace ombrisonic
