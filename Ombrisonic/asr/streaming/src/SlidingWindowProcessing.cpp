// The working half of SlidingWindowAsrManager: cutting windows, decoding them
// without the lock, and applying each result under the lock unless a reset or
// restart overtook it.

#include "ombrisonic/asr/streaming/SlidingWindowAsrManager.h"

#include "SlidingWindowTranscript.h"
#include "ombrisonic/asr/AsrModelVersion.h"
#include "ombrisonic/asr/streaming/SlidingWindowTokenStreamError.h"
#include "ombrisonic/foundation/TextFormatting.h"
#include "platform/concurrency/CancellationError.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace ombrisonic {

namespace {

// Converts a sample position to a frame number; at 16 kHz one frame covers 0.08 s.
constexpr std::int64_t slidingFrameSamples = 1280;

// An exception_ptr does not reveal its type, so it is rethrown and caught again. It must not be
// null.
bool slidingIsCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const platform::CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::string slidingDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Token updates are checked with this before they are published. An empty list is valid, and so
// are tokens that overlap or share a start time.
bool slidingTimingsValid(const std::vector<TokenTiming>& tokens) {
    double previous = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TokenTiming& t = tokens[i];
        if (!std::isfinite(t.startTime) || !std::isfinite(t.endTime) || t.startTime < 0 || t.endTime < t.startTime) {
            return false;
        }
        // Written as a negated range so that a NaN confidence fails as well.
        if (!(t.confidence >= 0.0F && t.confidence <= 1.0F)) return false;
        // Starts may repeat but not go back: 0.08, 0.08 passes and 0.16, 0.08 fails.
        if (i > 0 && t.startTime < previous) return false;
        previous = t.startTime;
    }
    return true;
}

std::string slidingTrimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    // For " hi " the first kept index is 1 and the last is 2, so the length is 2 - 1 + 1 = 2.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string SlidingWindowAsrManager::joinerLocked() const {
    if (!asrManager_) return " ";
    const auto models = asrManager_->asrModels();
    // Text of the tdtJa model is joined without a space. A recognizer that has no models yet falls
    // back to the space.
    return models && models->version() == AsrModelVersion::tdtJa ? "" : " ";
}

// All positions are sample indices counted from the last reset, not buffer offsets; the buffer
// holds the range from bufferStartIndex_ to total. A window is a centre of one chunk plus context
// on both sides, and centres follow each other without overlap. An empty result means there is
// nothing to cut at present.
std::optional<SlidingWindowAsrManager::WindowCut> SlidingWindowAsrManager::nextWindowLocked(bool flushing) const {
    const auto bufferLength = static_cast<std::int64_t>(sampleBuffer_.size());
    const std::int64_t total = bufferStartIndex_ + bufferLength;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t centerLength = chunkSamples_;
    bool last = false;
    if (!flushing) {
        // With an 11 s chunk and 2 s contexts the first window waits for 176000 + 32000 = 208000
        // samples and covers 0 to 208000. The second waits for 384000 and covers 144000 to 384000.
        if (total < nextWindowCenterStart_ + chunkSamples_ + rightSamples_) return std::nullopt;
        start = std::max<std::int64_t>(0, nextWindowCenterStart_ - leftSamples_);
        end = nextWindowCenterStart_ + chunkSamples_ + rightSamples_;
    } else {
        if (nextWindowCenterStart_ >= total) return std::nullopt;
        // More than one chunk can be left over, because normal cutting holds back for the right
        // context. With 190000 samples left, one flush window takes 176000 and the next takes
        // 14000.
        centerLength = std::min(total - nextWindowCenterStart_, chunkSamples_);
        end = nextWindowCenterStart_ + centerLength;
        start = std::max<std::int64_t>(0, nextWindowCenterStart_ - leftSamples_);
        // Example with the same settings: total 400000 and centre start 352000 give a centre of
        // 48000 and an end of 400000. The start moves from 320000 back to 400000 - 176000 - 32000
        // = 192000, so a short tail is decoded with 208000 samples of audio.
        if (end >= total) {
            // The last window reaches back so that it holds up to chunk + left samples.
            start = std::min(start, std::max<std::int64_t>(0, end - chunkSamples_ - leftSamples_));
            last = true;
        }
    }
    const std::int64_t from = std::max<std::int64_t>(0, start - bufferStartIndex_);
    const std::int64_t to = end - bufferStartIndex_;
    // Refuses a range that the buffer does not fully hold as well as an empty one, which keeps the
    // copy below within bounds.
    if (bufferLength < to || from >= to) return std::nullopt;
    WindowCut cut;
    // The samples are copied because decoding runs without the lock, and a reset may clear the
    // buffer meanwhile.
    cut.samples.assign(sampleBuffer_.begin() + from, sampleBuffer_.begin() + to);
    cut.start = start;
    cut.centerLength = centerLength;
    cut.isLastChunk = last;
    return cut;
}

// One buffer may complete no window, one or several, so the loop cuts until nextWindowLocked() has
// nothing more. Samples that do not fill a window wait for the next call.
void SlidingWindowAsrManager::appendAndProcess(std::vector<float> samples, std::stop_token stop) {
    {
        std::lock_guard lock(mutex_);
        sampleBuffer_.insert(sampleBuffer_.end(), samples.begin(), samples.end());
    }
    samples = {};
    while (!stop.stop_requested()) {
        std::optional<WindowCut> cut;
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(mutex_);
            cut = nextWindowLocked(false);
            // Taken under the same lock as the cut, so a later mismatch proves that a reset came
            // after the samples were copied.
            generation = generation_;
        }
        if (!cut) return;
        // Called without mutex_, which it takes itself. The result is not needed, because the
        // generation is compared again below; a reset could also slip in between the two locks.
        processWindow(*cut, generation, stop);
        std::lock_guard lock(mutex_);
        if (generation != generation_) continue;  // reset: cut again from the new state
        // Moves on even if the window failed, so a window that cannot be decoded is skipped and
        // not tried again without end.
        nextWindowCenterStart_ += cut->centerLength;
        // One chunk more than the left context is kept, because the last flush window reaches back
        // that far. With the centre at 176000 the result is clamped to 0 and nothing is dropped;
        // at 352000 everything before 144000 can go.
        const std::int64_t keep = std::max<std::int64_t>(0, nextWindowCenterStart_ - leftSamples_ - chunkSamples_);
        if (keep > bufferStartIndex_ && static_cast<std::int64_t>(sampleBuffer_.size()) >= keep - bufferStartIndex_) {
            // The buffer start moves by exactly the number of samples erased, so absolute
            // positions still find the same audio.
            sampleBuffer_.erase(sampleBuffer_.begin(), sampleBuffer_.begin() + (keep - bufferStartIndex_));
            bufferStartIndex_ = keep;
        }
    }
}

// Runs after the input has ended and cuts with flushing on. Each pass moves the centre start by
// the length it covered, so after the last window it equals the total and the next cut comes back
// empty. After a reset both are 0, which ends the loop as well.
void SlidingWindowAsrManager::flushRemainingWindows(std::stop_token stop) {
    while (!stop.stop_requested()) {
        std::optional<WindowCut> cut;
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(mutex_);
            cut = nextWindowLocked(true);
            generation = generation_;
        }
        if (!cut) return;
        processWindow(*cut, generation, stop);
        std::lock_guard lock(mutex_);
        if (generation != generation_) continue;
        nextWindowCenterStart_ += cut->centerLength;
        const std::int64_t keep = std::max<std::int64_t>(0, nextWindowCenterStart_ - leftSamples_ - chunkSamples_);
        if (keep > bufferStartIndex_ && static_cast<std::int64_t>(sampleBuffer_.size()) >= keep - bufferStartIndex_) {
            sampleBuffer_.erase(sampleBuffer_.begin(), sampleBuffer_.begin() + (keep - bufferStartIndex_));
            bufferStartIndex_ = keep;
        }
    }
}

// Works in three steps: copy the state under the lock, decode without it, then apply the result
// under the lock. Returns false if a reset or restart made the window stale, and true otherwise,
// including when the window failed.
bool SlidingWindowAsrManager::processWindow(const WindowCut& cut, std::uint64_t generation, std::stop_token stop) {
    const auto startedAt = std::chrono::steady_clock::now();
    std::shared_ptr<AsrManager> recognizer;
    std::shared_ptr<SlidingWindowVocabularyBoosting> boosting;
    std::optional<TdtDecoderState> state;
    std::vector<int> previousTokens;
    std::vector<int> previousTimestamps;
    std::int64_t stableForRecognizer = 0;
    std::int64_t lastTokenStart = 0;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) return false;
        if (!decoderState_) {
            finishTokenStreamLocked(
                std::make_exception_ptr(SlidingWindowTokenStreamError(SlidingWindowTokenStreamError::Code::invalidNativeUpdate)));
            logger_.error("Decoder state not initialized");
            return true;
        }
        if (!asrManager_) {
            finishTokenStreamLocked(
                std::make_exception_ptr(SlidingWindowTokenStreamError(SlidingWindowTokenStreamError::Code::invalidNativeUpdate)));
            return true;
        }
        // These shared pointers keep both objects alive for the whole decode, even if new models
        // or a new boosting are installed meanwhile.
        recognizer = asrManager_;
        boosting = vocabularyBoosting_;
        // Shares the arrays: reset and restart replace the state rather than
        // touch them, so this decode cannot disturb a newer job.
        state = *decoderState_;
        previousTokens = accumulatedTokens_;
        previousTimestamps = accumulatedTokenTimestamps_;
        // The recognizer is told of a published stable prefix only while someone receives token
        // updates; otherwise it gets 0.
        stableForRecognizer = tokenContinuation_ ? publishedStableTokenCount_ : 0;
        lastTokenStart = lastWindowTokenStart_;
    }

    // Integer division rounds down: a window starting at sample 144000 is at 112.5 frames and uses
    // 112.
    const std::int64_t startFrame = cut.start / slidingFrameSamples;
    AsrManager::StreamingWindowResult result;
    std::vector<int> frames;
    AsrManager::TokenSequences kept;
    std::string rawText;
    std::vector<TokenTiming> timings;
    std::vector<TokenTiming> revisionTokens;
    std::vector<std::string> newPieces;
    float confidence = 0;
    std::optional<VocabularyRescorer::RescoreOutput> rescored;
    try {
        // Decoding advances the local state. It is stored further down, once the generation is
        // known to be unchanged.
        result = recognizer->transcribeStreamingWindow(cut.samples, *state, previousTokens, previousTimestamps,
                                                       static_cast<int>(startFrame), cut.isLastChunk,
                                                       config_.language, stableForRecognizer, lastTokenStart);
        frames = result.timestamps;
        if (startFrame != 0 && !frames.empty()) {
            // Timestamps come back relative to the window. Frame 5 in a window that starts at
            // frame 112 becomes 117, comparable with the timestamps of earlier windows.
            for (int& frame : frames) frame += static_cast<int>(startFrame);
        }
        // Two views of the result exist from here on. Text, timings and confidence use the list
        // without unknown tokens, while the running token list and the token revisions use the
        // full one, so that their counts match.
        kept = recognizer->removeUnknownTokens(result.tokens, frames, result.confidences, {});
        rawText = recognizer->tokenIdsToText(kept.tokenIds);
        timings = recognizer->buildTokenTimings(kept.tokenIds, kept.timestamps, kept.confidences, {});
        confidence = recognizer->calculateConfidence(static_cast<std::int64_t>(kept.tokenIds.size()),
                                                     slidingTrimmed(rawText).empty(), kept.confidences);
        revisionTokens = recognizer->buildTokenTimings(result.tokens, frames, result.confidences, {});
        newPieces = recognizer->tokenPieces(result.tokens);
        // Inside the try block on purpose: a boosting failure is handled as a failed window,
        // before any shared state has been changed.
        if (boosting) rescored = boosting->rescore(rawText, timings, cut.samples);
    } catch (...) {
        std::lock_guard lock(mutex_);
        // An error from a window that a reset overtook is dropped, so it neither counts as a
        // failure nor disturbs the new state.
        if (generation != generation_) return false;
        windowFailedLocked(std::current_exception(), stop.stop_requested());
        return true;
    }
    const double processingTime =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();

    std::lock_guard lock(mutex_);
    if (generation != generation_) return false;  // pre-reset tokens never reach the new transcript
    decoderState_ = *state;
    const std::string joiner = joinerLocked();
    // Text edits are made on this copy and written back to the members together further down.
    SlidingWindowTranscript::Transcripts transcripts{confirmedTranscript_, volatileTranscript_};

    // Tokens the new window decodes again leave the list and the text.
    const std::int64_t previousCount = static_cast<std::int64_t>(accumulatedTokens_.size());
    const std::int64_t retraction = result.droppedPreviousCount;
    // With 10 tokens so far and 3 dropped by the recognizer, 7 stay and the new window's tokens
    // follow them.
    if (retraction > 0 && retraction < previousCount) {
        const std::vector<int> retracted(accumulatedTokens_.end() - retraction, accumulatedTokens_.end());
        accumulatedTokens_.resize(static_cast<std::size_t>(previousCount - retraction));
        const auto stampCount = static_cast<std::int64_t>(accumulatedTokenTimestamps_.size());
        // The min() keeps the new size from going below zero if there are fewer timestamps than
        // retracted tokens.
        accumulatedTokenTimestamps_.resize(static_cast<std::size_t>(stampCount - std::min(retraction, stampCount)));
        const std::string retractedText = recognizer->tokenIdsToText(retracted);
        if (!retractedText.empty()) {
            // What was shown may differ from the plain token text after boosting, so the
            // candidates also take in the previous window's replacements and last word. Those two
            // members must therefore not be overwritten before this point.
            SlidingWindowTranscript::retract(
                transcripts,
                SlidingWindowTranscript::retractionCandidates(retractedText, lastWindowReplacements_,
                                                             lastWindowRenderedLastWord_, joiner),
                joiner);
        }
    }

    const auto retainedCount = static_cast<std::int64_t>(accumulatedTokens_.size());
    accumulatedTokens_.insert(accumulatedTokens_.end(), result.tokens.begin(), result.tokens.end());
    // Index of the first token from the latest window that produced any; 7 in a list that kept 7.
    // A silent window leaves it unchanged.
    if (!result.tokens.empty()) lastWindowTokenStart_ = retainedCount;
    for (std::size_t i = 0; i < result.tokens.size(); ++i) {
        // Missing timestamps are filled with -1 so that this list grows by as many entries as the
        // token list.
        accumulatedTokenTimestamps_.push_back(i < frames.size() ? frames[i] : -1);
    }

    processedChunks_ += 1;
    logger_.debug("Chunk " + std::to_string(processedChunks_) + ": '" + rawText +
                  "', time: " + fmt::format("{:.3f}", processingTime) + "s)");

    // Measures all audio taken in since the last reset, not the length of this window: 208000
    // samples give 13 s.
    const double contextSeconds =
        static_cast<double>(bufferStartIndex_ + static_cast<std::int64_t>(sampleBuffer_.size())) / 16000.0;

    std::string rendered = rawText;
    std::vector<RescoringResult> applied;
    std::optional<std::vector<std::string>> detectedTerms;
    std::optional<std::vector<std::string>> appliedTerms;
    std::optional<std::vector<RescoringResult>> replacements;
    if (boosting) {
        // With boosting on, the list is present even when empty, so a subscriber can tell "nothing
        // detected" from "boosting off". Applied terms and replacements, in contrast, stay unset
        // when there are none.
        detectedTerms = std::vector<std::string>{};
        if (rescored) {
            rendered = rescored->text;
            for (const RescoringResult& r : rescored->replacements) {
                // The rescorer also reports candidates it decided against; just the ones it put
                // into the text count as applied.
                if (r.shouldReplace) applied.push_back(r);
            }
            detectedTerms = rescored->detectedTerms;
        }
        std::vector<std::string> words;
        for (const RescoringResult& r : applied) {
            if (r.replacementWord) words.push_back(*r.replacementWord);
        }
        if (!words.empty()) appliedTerms = std::move(words);
        if (!applied.empty()) replacements = applied;
    }

    // Both limits are inclusive and both have to be met. With limits 0.8 and 10 s, confidence 0.85
    // after 13 s confirms, while 0.75 after 13 s or 0.85 after 8 s does not.
    const bool confirmed =
        config_.confirmationThreshold <= confidence && config_.minContextForConfirmation <= contextSeconds;

    std::string windowText = rendered;
    // A window can begin in the middle of a word. The usual joiner would then put a space inside
    // it, so the first piece is checked against the tokens that were kept.
    if (retainedCount > 0 && recognizer->startsWithWordContinuation(newPieces)) {
        const std::vector<int> retained(accumulatedTokens_.begin(), accumulatedTokens_.begin() + retainedCount);
        windowText = SlidingWindowTranscript::joinWordContinuation(transcripts, rendered, rawText,
                                                                   recognizer->trailingWordText(retained));
    }
    SlidingWindowTranscript::applyWindowText(transcripts, windowText, confirmed, joiner);
    const std::string contextText = fmt::format("{:.1f}", contextSeconds);
    if (confirmed) {
        logger_.debug("CONFIRMED (" + decimalText(confidence) + ", " + contextText +
                      "s context): promoted to confirmed; new volatile '" + windowText + "'");
    } else {
        const std::string reason = contextSeconds >= config_.minContextForConfirmation
                                       ? std::string("low confidence")
                                       : "insufficient context (" + contextText + "s)";
        logger_.debug("VOLATILE (" + decimalText(confidence) + "): " + reason + " - updated volatile '" + windowText +
                      "'");
    }
    confirmedTranscript_ = transcripts.confirmed;
    volatileTranscript_ = transcripts.volatileText;
    // Saved for the next window, which needs them to find this window's text if it retracts some
    // of these tokens.
    lastWindowRenderedLastWord_ = SlidingWindowTranscript::lastRenderedWord(rawText, rendered, applied);
    lastWindowReplacements_ = applied;

    SlidingWindowTranscriptionUpdate update;
    update.text = rendered;
    update.isConfirmed = confirmed;
    update.confidence = confidence;
    update.timestamp = std::chrono::system_clock::now();
    // The IDs include unknown tokens and the timings do not, so the two lists may differ in length
    // and must not be paired by index.
    update.tokenIds.assign(result.tokens.begin(), result.tokens.end());
    update.tokenTimings = timings;
    update.ctcDetectedTerms = std::move(detectedTerms);
    update.ctcAppliedTerms = std::move(appliedTerms);
    update.ctcReplacements = std::move(replacements);
    update.confirmedTranscript = confirmedTranscript_;
    update.volatileTranscript = volatileTranscript_;

    // Tokens before the last word count as stable. The last word itself may still grow or be
    // decoded again by the next window.
    const std::int64_t lastWordStart =
        recognizer->tokenCountBeforeTrailingWord(accumulatedTokens_, accumulatedTokenTimestamps_);
    if (!tokenContinuation_) {
        // The maximum keeps the stable count from falling, even when a retraction moves the last
        // word back.
        publishedStableTokenCount_ = std::max(lastWordStart, publishedStableTokenCount_);
    } else {
        using Code = SlidingWindowTokenStreamError::Code;
        const auto newCount = static_cast<std::int64_t>(result.tokens.size());
        // Subscribers apply revisions by token count, so every timed token has to match the
        // decoded one at its index. A mismatch ends the token stream and is not published.
        bool aligned = static_cast<std::int64_t>(revisionTokens.size()) == newCount;
        for (std::size_t i = 0; aligned && i < revisionTokens.size(); ++i) {
            aligned = revisionTokens[i].tokenId == result.tokens[i];
        }
        if (!aligned) {
            windowFailedLocked(std::make_exception_ptr(SlidingWindowTokenStreamError(Code::invalidNativeUpdate)), false);
            return true;
        }
        const std::int64_t stable = std::max(lastWordStart, publishedStableTokenCount_);
        const std::int64_t windowEnd = cut.start + static_cast<std::int64_t>(cut.samples.size());
        SlidingWindowTokenUpdate tokenUpdate;
        tokenUpdate.tokens = std::move(revisionTokens);
        tokenUpdate.isConfirmed = confirmed;
        // With a previous count of 10 and a retained count of 7, a subscriber keeps its first 7
        // tokens and appends the new ones. The centre start has not been advanced yet, since the
        // caller does that after this method returns; its end is clamped because the last window
        // may hold less than a full chunk, as in 352000 to 400000.
        tokenUpdate.revision = SlidingWindowTokenRevision{
            .jobID = tokenCursor_.jobID,
            .ordinal = tokenCursor_.ordinal + 1,
            .previousTokenCount = previousCount,
            .retainedTokenCount = retainedCount,
            .stableTokenCount = stable,
            .window = {cut.start, windowEnd},
            .center = {nextWindowCenterStart_, std::min(nextWindowCenterStart_ + chunkSamples_, windowEnd)},
            .isTerminal = false,
        };
        // Checked before the cursor moves, so a refused update leaves the cursor at the last one
        // that was sent.
        if (!slidingTimingsValid(tokenUpdate.tokens) || !tokenCursor_.admits(tokenUpdate)) {
            windowFailedLocked(std::make_exception_ptr(SlidingWindowTokenStreamError(Code::invalidLineage)), false);
            return true;
        }
        // The cursor has to read the update first, because sending moves it away.
        tokenCursor_.publish(tokenUpdate);
        publishedStableTokenCount_ = stable;
        tokenContinuation_->send(std::move(tokenUpdate));
    }
    if (updateContinuation_) updateContinuation_->send(std::move(update));
    return true;
}

// The caller holds mutex_. Ends the token stream in either case, but counts, records and recovers
// from real failures only; a cancellation is not a fault of the window.
void SlidingWindowAsrManager::windowFailedLocked(const std::exception_ptr& error, bool cancelled) {
    if (cancelled || slidingIsCancellation(error)) {
        finishTokenStreamLocked(std::make_exception_ptr(platform::CancellationError()));
        return;
    }
    // Later revisions would build on tokens that this window did not deliver, so the stream cannot
    // go on. The subscriber gets the original error, not the wrapped one.
    finishTokenStreamLocked(error);
    failedWindowCount_ += 1;
    // finish() throws this error if no window succeeds, so it always describes the latest failure.
    lastWindowError_ = SlidingWindowAsrError::modelProcessingFailed(slidingDescription(error));
    logger_.error("Model processing error (window failure #" + std::to_string(failedWindowCount_) +
                  "): " + lastWindowError_->what());
    attemptErrorRecoveryLocked(*lastWindowError_);
}

void SlidingWindowAsrManager::attemptErrorRecovery(const std::exception& error) {
    // For callers that do not hold mutex_; code that already has it uses the Locked form directly.
    std::lock_guard lock(mutex_);
    attemptErrorRecoveryLocked(error);
}

void SlidingWindowAsrManager::attemptErrorRecoveryLocked(const std::exception& error) {
    logger_.warning(std::string("Attempting error recovery for: ") + error.what());
    const auto* known = dynamic_cast<const SlidingWindowAsrError*>(&error);
    // An error of another type says nothing about the state of the decoder, so a fresh state is
    // taken to be sure.
    if (!known) {
        resetDecoderStateLocked();
        return;
    }
    using Code = SlidingWindowAsrError::Code;
    switch (known->code()) {
        case Code::streamAlreadyExists: logger_.error("Stream already exists - cannot recover automatically"); break;
        case Code::audioBufferProcessingFailed: logger_.info("Recovering from audio buffer error"); break;
        case Code::audioConversionFailed: logger_.info("Recovering from audio conversion error"); break;
        case Code::modelProcessingFailed:
            logger_.info("Recovering from model processing error - resetting decoder state");
            // Of the known codes this is the one that changes state, as a failed decode may leave
            // a state that does not fit the next window. Transcript and buffered audio are kept.
            resetDecoderStateLocked();
            break;
        case Code::invalidConfiguration: logger_.error("Configuration error cannot be recovered automatically"); break;
        case Code::modelsNotLoaded: logger_.error("Models not loaded - cannot recover automatically"); break;
        case Code::bufferOverflow: logger_.info("Buffer overflow handled automatically"); break;
    }
}

void SlidingWindowAsrManager::resetDecoderStateLocked() {
    // Without a recognizer the layer count is unknown, so the present state is left as it is.
    if (!asrManager_) return;
    try {
        // Exceptions are caught here because this runs while another error is being handled, and a
        // second one would end the whole recognition task.
        decoderState_ = freshDecoderStateLocked();
    } catch (const std::exception& error) {
        // Without a state every later window ends the token stream and is skipped.
        decoderState_.reset();
        logger_.error(error.what());
        return;
    }
    logger_.info("Successfully reset decoder state during error recovery");
}

}  // namespace ombrisonic
