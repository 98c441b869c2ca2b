// Audio intake, the drain loop, rearm and finish of the end-of-utterance engine.

#include "ombrisonic/asr/streaming/RnntDecoder.h"
#include "ombrisonic/asr/streaming/StreamingAsrUtils.h"
#include "ombrisonic/asr/streaming/StreamingEouAsrManager.h"
#include "ombrisonic/asr/streaming/Tokenizer.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "platform/concurrency/CancellationError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ombrisonic {

namespace {

// Consumed samples are dropped once this many have gathered (and at least half the buffer).
constexpr std::size_t kEouCompactAfter = 65536;

}  // namespace

// Drops the consumed front of the buffer, so that index 0 is again the next unread sample. The
// caller holds mutex_.
void StreamingEouAsrManager::compactAudio() {
    audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + static_cast<std::ptrdiff_t>(audioConsumed_));
    audioConsumed_ = 0;
}

void StreamingEouAsrManager::appendAudio(const platform::audio::AudioPCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    StreamingAsrUtils::appendAudio(buffer, *audioConverter_, audioBuffer_);
}

void StreamingEouAsrManager::appendSamples(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    audioBuffer_.insert(audioBuffer_.end(), samples.begin(), samples.end());
}

void StreamingEouAsrManager::injectSilence(double seconds) {
    const double count = seconds * 16000.0;
    // A negative, non-finite or unrepresentable duration would make the cast undefined.
    if (!std::isfinite(count) || count < 0.0 ||
        count >= static_cast<double>(std::numeric_limits<std::ptrdiff_t>::max() / static_cast<std::ptrdiff_t>(sizeof(float)))) {
        return;
    }
    // Fractions of a sample are cut off; 0.5 seconds gives 8,000 zeros. They are only queued here,
    // and a later drain or finish processes them.
    const auto zeros = static_cast<std::size_t>(count);
    std::lock_guard lock(mutex_);
    audioBuffer_.resize(audioBuffer_.size() + zeros, 0.0f);
}

// The returned string is always empty. Text arrives through the callbacks, getPartialTranscript or
// finish.
std::string StreamingEouAsrManager::process(const platform::audio::AudioPCMBuffer& buffer, std::stop_token stop) {
    appendAudio(buffer);
    drainBufferedAudio(std::move(stop));
    return {};
}

void StreamingEouAsrManager::processBufferedAudio(std::stop_token stop) { drainBufferedAudio(std::move(stop)); }

// The wait releases the lock, so the running drain can go on and finish. On return the caller
// holds the lock and no drain is active.
void StreamingEouAsrManager::waitForRunningDrain(Lock& lock) {
    drainEnded_.wait(lock, [this] { return !isDraining_; });
}

// Called with the lock held on every way out of the drain; a missed call would leave later drains
// and finish waiting forever.
void StreamingEouAsrManager::finishDrain() {
    isDraining_ = false;
    drainEnded_.notify_all();
}

// Processes full windows until too few samples are left. Drains run one after another, while the
// lock is released between chunks so that audio can still be appended.
void StreamingEouAsrManager::drainBufferedAudio(std::stop_token stop) {
    Lock lock(mutex_);
    waitForRunningDrain(lock);
    isDraining_ = true;
    const auto chunk = static_cast<std::size_t>(chunkSize_.chunkSamples());
    const auto shift = static_cast<std::size_t>(chunkSize_.shiftSamples());
    for (;;) {
        // Tested before the stop request, so a drain with nothing left ends normally even when
        // stopped. For ms320, 12,000 samples give one chunk; the 6,880 left are under 10,080 and
        // wait for more audio or finish.
        if (audioBuffer_.size() - audioConsumed_ < chunk) {
            finishDrain();
            return;
        }
        if (stop.stop_requested()) {
            finishDrain();
            throw platform::CancellationError();
        }
        Notifications notes;
        try {
            const auto first = audioBuffer_.begin() + static_cast<std::ptrdiff_t>(audioConsumed_);
            const std::vector<float> samples(first, first + static_cast<std::ptrdiff_t>(chunk));
            notes = processChunk(samples);
        } catch (...) {
            // audioConsumed_ has not moved yet, so the next drain tries the same window again.
            finishDrain();
            throw;
        }
        // Only the shift is consumed; the rest of the window stays to open the next one, 4,960
        // samples for ms320.
        const std::size_t taken = std::min(shift, audioBuffer_.size() - audioConsumed_);
        // While an end of utterance is pending or confirmed, the consumed audio is also kept,
        // starting with the chunk that first reported it, so a rearm can play it again. A token
        // clears the mark, and the kept audio with it.
        if (eouFirstDetectedAt_) {
            replayTail_.append(std::span<const float>(audioBuffer_.data() + audioConsumed_, taken));
        } else {
            replayTail_.clear();
        }
        audioConsumed_ += taken;
        // The second test means that erasing never moves more samples than it drops.
        if (audioConsumed_ >= kEouCompactAfter && 2 * audioConsumed_ >= audioBuffer_.size()) compactAudio();
        if (pendingRearmKeepsTranscript_) {
            const bool keepTranscript = *pendingRearmKeepsTranscript_;
            pendingRearmKeepsTranscript_.reset();
            try {
                applyRearm(keepTranscript);
            } catch (...) {
                // The chunk itself succeeded, so its notes are still delivered, without the lock,
                // before the error goes on.
                finishDrain();
                lock.unlock();
                notes.deliver();
                throw;
            }
        }
        // Between chunks the lock is free: callbacks run, other calls get in.
        lock.unlock();
        // isDraining_ stays true while the lock is free, so another drain or finish waits instead
        // of mixing its chunks with these.
        try {
            notes.deliver();
        } catch (...) {
            // A throwing callback ends the drain; later drains must not wait for it.
            lock.lock();
            finishDrain();
            throw;
        }
        lock.lock();
    }
}

void StreamingEouAsrManager::rearm(bool keepTranscript, std::stop_token stop) {
    {
        std::lock_guard lock(mutex_);
        if (chunkInFlight_ || isDraining_) {
            // The running drain applies it after its current chunk; a later request replaces this one.
            pendingRearmKeepsTranscript_ = keepTranscript;
            return;
        }
        applyRearm(keepTranscript);
    }
    drainBufferedAudio(std::move(stop));
}

// Starts a new utterance and puts the audio heard since the end was first reported back at the
// front. Caches and decoder state come first because they can throw, and audio, counters and
// transcript are then still untouched. The caller holds mutex_.
void StreamingEouAsrManager::applyRearm(bool keepTranscript) {
    resetCaches();
    if (rnntDecoder_) rnntDecoder_->resetState();
    std::vector<float> replay = std::move(replayTail_.samples);
    const auto shifts = static_cast<std::int64_t>(replayTail_.shiftLengths.size());
    replayTail_.clear();
    // The consumed samples must go before the insert, so that the replayed audio directly precedes
    // the unread samples.
    compactAudio();
    audioBuffer_.insert(audioBuffer_.begin(), replay.begin(), replay.end());
    // The counters step back by what will be processed again: three ms320 shifts take off 3 chunks
    // and 15,360 samples. New timestamps then continue from the same stream position.
    processedChunks_ = std::max<std::int64_t>(0, processedChunks_ - shifts);
    totalSamplesProcessed_ = std::max<std::int64_t>(0, totalSamplesProcessed_ - static_cast<std::int64_t>(replay.size()));
    eouDetected_ = false;
    eouFirstDetectedAt_.reset();
    if (!keepTranscript) {
        accumulatedTokenIds_.clear();
        accumulatedTokenTimestampsMs_.clear();
        accumulatedRawTokenStrings_.clear();
        accumulatedEouTimestampsMs_.clear();
    }
}

// Flushes the tail, returns the transcript and empties the token lists. The stop token is read
// only at the start. If the last chunk throws, the transcript is kept.
std::string StreamingEouAsrManager::finish(std::stop_token stop) {
    if (stop.stop_requested()) throw platform::CancellationError();
    Lock lock(mutex_);
    waitForRunningDrain(lock);
    pendingRearmKeepsTranscript_.reset();
    // processRemainingAudio reads from the start of the buffer, so consumed samples must be gone
    // first.
    compactAudio();
    Notifications notes;
    StreamingAsrUtils::processRemainingAudio(audioBuffer_, chunkSize_.chunkSamples(),
                                             [&](std::span<const float> samples) { notes = processChunk(samples); });
    std::string transcript;
    if (tokenizer_) {
        transcript = transcriptLocked();
        accumulatedTokenIds_.clear();
        accumulatedTokenTimestampsMs_.clear();
        accumulatedRawTokenStrings_.clear();
        accumulatedEouTimestampsMs_.clear();
    }
    lock.unlock();
    // The lists are already empty when the callbacks run, so getPartialTranscript returns no old
    // text there; the notes carry their own copy.
    notes.deliver();
    return transcript;
}

}  // namespace ombrisonic
