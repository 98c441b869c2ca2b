// Blank-span rescue of the multilingual engine: speech windows that decoded to
// no lexical token are decoded again from a fresh state, beside the live stream,
// and their tokens put in at their place in time; partial transcripts hold back
// what a rescue could still precede.

#include "ombrisonic/asr/multilingual/NemotronMultilingualRescue.h"
#include "ombrisonic/asr/multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "ombrisonic/asr/nemotron/NemotronVocabularyBias.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ombrisonic {

using Manager = StreamingNemotronMultilingualAsrManager;

namespace {

// A window must hold at least one sample: an empty one gives 0/0, which compares false and so
// counts as loud. The sum is kept in double so that many small squares are not lost.
bool rescueWindowIsQuiet(std::span<const float> window, float threshold) {
    double sum = 0;
    for (const float s : window) sum += double(s) * double(s);
    const double rms = std::sqrt(sum / double(window.size()));
    // A value that is not a number counts as loud.
    return rms < threshold;
}

// Audio length at 16,000 samples a second, for the log: 24,000 samples give "1.50".
std::string rescueSeconds(std::size_t samples) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(samples) / 16000.0);
    return text;
}

// Lowers the publication suppression however the scope ends.
struct RescueSuppression {
    // A count and not a flag, because the scopes nest: processChunkWithRescue holds one while
    // rescueBlankSpan opens a second, and publishing must stay off until both have ended.
    int& depth;
    explicit RescueSuppression(int& d) : depth(d) { ++depth; }
    ~RescueSuppression() { --depth; }
    RescueSuppression(const RescueSuppression&) = delete;
    RescueSuppression& operator=(const RescueSuppression&) = delete;
};

}  // namespace

// Decodes a live chunk, then follows its speech windows. With rescue switched off, or while a
// rescue runs, the chunk goes straight through and neither the frame cursor nor the span state
// moves.
void Manager::processChunkWithRescue(std::span<const float> samples,
                                     const std::optional<std::vector<float>>& nextSamples) {
    if (!settings_.rescueActive() || inBlankRescue_) {
        processChunk(samples, nextSamples);
        return;
    }
    // Taken before the cursor advances, so the windows are numbered from the chunk's first frame:
    // with the cursor at 10, a chunk of two windows covers frames 10 and 11 and leaves the cursor
    // at 12.
    const std::int64_t baseFrame = rescue_.frameCursor;
    {
        RescueSuppression suppressed(partialPublicationSuppressionDepth_);
        processChunk(samples, nextSamples);
        // Whole windows only, the same rounding as in trackBlankSpans, so the cursor and the
        // window frames stay in step.
        rescue_.frameCursor += static_cast<std::int64_t>(samples.size()) / nemotronRescueWindowSamples;
        // Must follow processChunk: a span that closes here is checked against the token timings,
        // which have to include this chunk's tokens.
        trackBlankSpans(samples, baseFrame);
    }
    // Outside the scope above, since publishing returns at once while the suppression depth is
    // above zero. The text then already includes what a rescue put in.
    publishPartialTranscript(false);
}

// Runs a small state machine over the windows. A loud window opens a span and two quiet ones in a
// row close it. From frame 0, quiet, loud, loud, quiet, quiet opens at frame 1, has its last
// speech at frame 2 and closes at frame 4 with two speech windows.
void Manager::trackBlankSpans(std::span<const float> samples, std::int64_t baseFrame) {
    const auto window = static_cast<std::size_t>(nemotronRescueWindowSamples);
    const std::size_t windows = samples.size() / window;
    for (std::size_t w = 0; w < windows; ++w) {
        const std::span<const float> audio = samples.subspan(w * window, window);
        const bool quiet = rescueWindowIsQuiet(audio, settings_.rescueRmsThreshold);
        const std::int64_t frame = baseFrame + static_cast<std::int64_t>(w);
        if (rescue_.spanOpen) {
            if (quiet) {
                ++rescue_.silentWindowRun;
            } else {
                // A single quiet window inside speech does not end the span; the run of silence
                // starts again from zero.
                rescue_.silentWindowRun = 0;
                rescue_.spanLastSpeechFrame = frame;
                ++rescue_.spanSpeechWindows;
            }
        } else if (!quiet) {
            rescue_.spanOpen = true;
            rescue_.spanStartFrame = frame;
            rescue_.spanLastSpeechFrame = frame;
            rescue_.spanSpeechWindows = 1;
            rescue_.silentWindowRun = 0;
            // The span's audio begins with the quiet windows kept just before it, so the re-decode
            // also hears the lead-in to the first loud window.
            rescue_.spanAudio = rescue_.preRollTail;
            rescue_.spanPreRollFrames = static_cast<std::int64_t>(rescue_.preRollTail.size()) / nemotronRescueWindowSamples;
            rescue_.spanOverflowed = false;
        }
        if (rescue_.spanOpen) {
            if (!rescue_.spanOverflowed) {
                // Quiet windows inside the span are stored too, which keeps the audio unbroken and
                // its position in step with the frames.
                rescue_.spanAudio.insert(rescue_.spanAudio.end(), audio.begin(), audio.end());
                if (rescue_.spanAudio.size() > nemotronRescueSpanLimit) {
                    // A span over the limit frees its audio but stays open, so its end is still
                    // found; closeRescueSpan then drops it without a re-decode.
                    rescue_.spanOverflowed = true;
                    rescue_.spanAudio.clear();
                    rescue_.spanAudio.shrink_to_fit();
                }
            }
        } else {
            // Only quiet windows get here, because a loud one would have opened a span. The oldest
            // samples are dropped once the limit is passed.
            rescue_.preRollTail.insert(rescue_.preRollTail.end(), audio.begin(), audio.end());
            if (rescue_.preRollTail.size() > nemotronRescuePreRollLimit) {
                rescue_.preRollTail.erase(rescue_.preRollTail.begin(),
                                          rescue_.preRollTail.end() - static_cast<std::ptrdiff_t>(nemotronRescuePreRollLimit));
            }
        }
        // Checked after the window was stored, so both closing quiet windows are part of the
        // span's audio.
        if (rescue_.spanOpen && rescue_.silentWindowRun >= 2) closeRescueSpan();
    }
}

// Moves the span into locals and resets the tracking first, so the next window starts clean even
// if the rescue throws. Clearing the pre-roll keeps audio of this span out of the next one.
void Manager::closeRescueSpan() {
    std::vector<float> audio = std::move(rescue_.spanAudio);
    const std::int64_t start = rescue_.spanStartFrame;
    const std::int64_t lastSpeech = rescue_.spanLastSpeechFrame;
    const std::int64_t speech = rescue_.spanSpeechWindows;
    const std::int64_t preRoll = rescue_.spanPreRollFrames;
    const bool overflowed = rescue_.spanOverflowed;
    rescue_.spanOpen = false;
    rescue_.spanAudio.clear();
    rescue_.spanSpeechWindows = 0;
    rescue_.silentWindowRun = 0;
    rescue_.spanOverflowed = false;
    rescue_.preRollTail.clear();
    // One loud window alone is not taken for speech worth decoding again.
    if (overflowed || speech < 2) return;
    {
        // This lock has to end before rescueBlankSpan is called, which takes the same mutex
        // itself.
        std::lock_guard lock(stateMutex_);
        if (nemotronSpanHasLexicalTokens(emission_.timings, start, lastSpeech)) return;
        ++statistics_.detectedBlankSpanCount;
    }
    // The start moves back over the pre-roll and the end is exclusive: speech in frames 11 to 14
    // with three pre-roll frames is passed as 8 and 15.
    rescueBlankSpan(audio, start - preRoll, lastSpeech + 1);
}

// Copies the stream together with the counters kept outside it, so that restoreStreamState can
// undo all that the re-decode's chunks add to them.
Manager::StreamState Manager::saveStreamState() const {
    StreamState saved = stream_;
    std::lock_guard lock(stateMutex_);
    saved.chunkCount = statistics_.chunkCount;
    saved.processedChunks = statistics_.processedChunks;
    saved.vadConsecutiveLowChunks = gate_.consecutiveLowChunks;
    return saved;
}

void Manager::restoreStreamState(StreamState saved) {
    // The counters are read out before the saved state is moved from.
    gate_.consecutiveLowChunks = saved.vadConsecutiveLowChunks;
    std::lock_guard lock(stateMutex_);
    statistics_.chunkCount = saved.chunkCount;
    statistics_.processedChunks = saved.processedChunks;
    stream_ = std::move(saved);
}

// Borrows the live engine for the span: saves the stream, decodes the audio from a fresh state,
// takes the new tokens off the end of the lists, puts them in by time and restores the stream. The
// emission lists are not part of the saved stream, so the inserted tokens survive the restore.
void Manager::rescueBlankSpan(const std::vector<float>& audio, std::int64_t startFrame, std::int64_t endFrame) {
    const auto chunk = static_cast<std::size_t>(config_.chunkSamples());
    // Left before anything is saved or changed; a chunk size of zero would also divide by zero in
    // the padding below.
    if (!encoder_ || chunk == 0 || !tokenizer_) return;
    StreamState saved = saveStreamState();
    RescueSuppression suppressed(partialPublicationSuppressionDepth_);
    inBlankRescue_ = true;
    std::size_t tokensBefore = 0;
    std::size_t timingsBefore = 0;
    {
        std::lock_guard lock(stateMutex_);
        tokensBefore = emission_.tokenIds.size();
        timingsBefore = emission_.timings.size();
    }
    // Both lists go back to their length before the re-decode, whatever its outcome.
    const auto shortenLists = [&] {
        // Takes the lock itself, so it must be called without it. The minimum keeps resize from
        // growing a list that is already shorter.
        std::lock_guard lock(stateMutex_);
        emission_.tokenIds.resize(std::min(emission_.tokenIds.size(), tokensBefore));
        emission_.timings.resize(std::min(emission_.timings.size(), timingsBefore));
    };
    try {
        installFreshStreamingState();
        seedForcedPrefixLocked();
        {
            std::lock_guard lock(stateMutex_);
            stream_.absoluteFrameBase = std::max<std::int64_t>(0, startFrame);
        }
        std::vector<float> padded = audio;
        const std::size_t n = audio.size();
        // Rounds up to whole chunks and adds one more of silence: with chunks of 2,560, 6,400
        // samples become 7,680 + 2,560 = 10,240, or four calls.
        padded.resize(((n + chunk - 1) / chunk) * chunk + chunk, 0.0f);
        for (std::size_t offset = 0; offset < padded.size(); offset += chunk) {
            processChunk(std::span<const float>(padded.data() + offset, chunk), std::nullopt);
        }
    } catch (...) {
        // A failed re-decode leaves no partial tokens behind, and the live stream gets its own
        // state back before the error goes on to the caller.
        shortenLists();
        restoreStreamState(std::move(saved));
        inBlankRescue_ = false;
        throw;
    }

    std::vector<std::int64_t> newIds;
    std::vector<TokenTiming> newTimings;
    {
        std::lock_guard lock(stateMutex_);
        for (std::size_t i = tokensBefore; i < emission_.tokenIds.size(); ++i) {
            // Language tags of the re-decode are left out, so a rescue adds no second tag in the
            // middle of the transcript.
            if (!config_.langTagTokenIds.contains(emission_.tokenIds[i])) newIds.push_back(emission_.tokenIds[i]);
        }
        const double endSec = static_cast<double>(endFrame) * nemotronRescueFrameSeconds;
        for (std::size_t i = timingsBefore; i < emission_.timings.size(); ++i) {
            TokenTiming timing = emission_.timings[i];
            // Nothing re-decoded is placed after the span's end.
            if (timing.startTime > endSec) {
                timing.startTime = endSec;
                timing.endTime = endSec + nemotronRescueFrameSeconds;
            }
            newTimings.push_back(std::move(timing));
        }
    }
    // The new tokens were copied above; they leave the end of the lists here so that they can go
    // in at their place in time.
    shortenLists();
    // A result with no letter or digit, such as lone punctuation, is dropped. An id without a
    // piece is read as empty text.
    const bool lexical = std::any_of(newIds.begin(), newIds.end(), [&](std::int64_t id) {
        return containsAlphanumeric(tokenizer_->rawToken(id).value_or(""));
    });
    const std::string seconds = rescueSeconds(audio.size());
    if (!lexical) {
        logger_->info("Blank-span rescue found no lexical content in a " + seconds + "s span at frame " +
                      std::to_string(startFrame));
    } else {
        std::lock_guard lock(stateMutex_);
        const double t0 = newTimings.empty()
                              ? static_cast<double>(std::max<std::int64_t>(0, startFrame)) * nemotronRescueFrameSeconds
                              : newTimings.front().startTime;
        auto& timings = emission_.timings;
        // Finds the first timing that starts later than the rescued tokens; equal starts stay in
        // front. With starts 1.0, 2.0, 3.0 and t0 at 2.0, i is 2.
        std::size_t i = 0;
        while (i < timings.size() && !(timings[i].startTime > t0)) ++i;
        // The index into the timings does not fit the id list directly, since language tags have
        // an id but no timing.
        const std::size_t j = nemotronIdPositionOfTiming(emission_.tokenIds, config_.langTagTokenIds, i);
        emission_.tokenIds.insert(emission_.tokenIds.begin() + static_cast<std::ptrdiff_t>(j), newIds.begin(),
                                  newIds.end());
        timings.insert(timings.begin() + static_cast<std::ptrdiff_t>(i), newTimings.begin(), newTimings.end());
        ++statistics_.blankRescueCount;
    }
    if (lexical) {
        logger_->info("Blank-span rescue recovered " + std::to_string(newIds.size()) + " token(s) from a " + seconds +
                      "s span at frame " + std::to_string(startFrame));
    }
    restoreStreamState(std::move(saved));
    inBlankRescue_ = false;
}

// Clears the tracking and the two rescue counters; only the counters are changed under the lock.
void Manager::resetRescueState() {
    rescue_ = RescueState{};
    inBlankRescue_ = false;
    std::lock_guard lock(stateMutex_);
    statistics_.detectedBlankSpanCount = 0;
    statistics_.blankRescueCount = 0;
}

// Queues the current text for the partial callback. With rescue off each call queues the full
// text; with rescue on, tokens that a rescue could still precede are held back unless complete is
// set, and unchanged text is not queued again.
void Manager::publishPartialTranscript(bool complete) {
    if (partialPublicationSuppressionDepth_ > 0 || inBlankRescue_ || !tokenizer_ || pendingPartials_ == nullptr) return;
    std::string text;
    {
        std::lock_guard lock(stateMutex_);
        if (!partialCallback_) return;
        if (!settings_.rescueActive()) {
            pendingPartials_->push_back(tokenizer_->decode(emission_.tokenIds).text);
            return;
        }
        std::vector<std::int64_t> ids;
        if (complete) {
            ids = emission_.tokenIds;
        } else {
            std::optional<NemotronRescueOpenSpan> open;
            if (rescue_.spanOpen) {
                open = NemotronRescueOpenSpan{rescue_.spanStartFrame, rescue_.spanLastSpeechFrame,
                                              rescue_.spanPreRollFrames, rescue_.spanOverflowed};
            }
            // The earliest frame that a span opening next could reach back to: with the cursor at
            // 40 and three windows of pre-roll, 37.
            const std::int64_t reference =
                rescue_.frameCursor - static_cast<std::int64_t>(rescue_.preRollTail.size()) / nemotronRescueWindowSamples;
            ids = nemotronTokensForPartialPublication(emission_.tokenIds, emission_.timings, config_.langTagTokenIds, open,
                                                      reference);
        }
        text = tokenizer_->decode(ids).text;
    }
    // Held-back tokens can leave the text the same from one chunk to the next, so a repeat is
    // skipped.
    if (lastDeliveredPartialText_ == text) return;
    lastDeliveredPartialText_ = text;
    pendingPartials_->push_back(std::move(text));
}

}  // namespace ombrisonic
