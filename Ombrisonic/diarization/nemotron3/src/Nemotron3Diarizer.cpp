/*
 * Turns audio into per-frame speaker probabilities, and those into timed segments. A stream goes
 * through appendAudio, processBufferedAudio and finally finishStream, while processComplete cuts a
 * whole recording into chunks itself. Both paths end in runChunk, which runs the model on the
 * current state and then lets the updater change that state, so chunks must be run in time order.
 * The state and the streaming counters are shared, so one object can serve only one recording at a
 * time, with reset between streams.
 */
#include "ombrisonic/diarization/nemotron3/Nemotron3Diarizer.h"

#include <algorithm>
#include <chrono>

namespace ombrisonic {

namespace {
double nemotron3DiarizerSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

// Members are initialised in declaration order, and the parameters are moved from, so config_ and
// models_ must be declared before the members that read them.
Nemotron3Diarizer::Nemotron3Diarizer(Nemotron3Config config, Nemotron3Models models)
    : config_(std::move(config)),
      models_(std::move(models)),
      updater_(config_, models_.silenceEmbedding()),
      state_(config_),
      frontend_(config_) {}

// The state, the frontend and the counter must be cleared together: streamedFrameCount_ is
// compared with the frontend's mel frame count at the end of a stream. The last profile is kept.
void Nemotron3Diarizer::reset() {
    state_ = Nemotron3StreamingState(config_);
    frontend_.reset();
    streamFinished_ = false;
    streamedFrameCount_ = 0;
}

void Nemotron3Diarizer::appendAudio(std::span<const float> samples) {
    if (streamFinished_) throw Nemotron3Error::invalidState("audio appended after finishStream; call reset first");
    frontend_.appendAudio(samples);
}

std::vector<Nemotron3ChunkResult> Nemotron3Diarizer::processBufferedAudio() { return drainChunks(false); }

std::vector<Nemotron3ChunkResult> Nemotron3Diarizer::finishStream() {
    if (streamFinished_) return {};
    // Set before draining, so a repeated call returns nothing and later audio is refused even if a
    // chunk throws.
    streamFinished_ = true;
    return drainChunks(true);
}

Nemotron3ChunkResult Nemotron3Diarizer::runChunk(std::span<const float> features, std::int64_t length,
                                                 std::int64_t leftOffset, std::int64_t rightOffset,
                                                 PipelineProfile* profile) {
    auto start = std::chrono::steady_clock::now();
    const auto output = config_.splitGraph ? models_.runSplit(features, length, state_, config_)
                                           : models_.run(features, length, state_, config_);
    const std::int64_t sub = config_.subsamplingFactor;
    // Mel offsets become encoder frames, left context rounded to nearest and look-ahead rounded
    // up. If sub is 8, a left offset of 12 gives (12 + 4) / 8 = 2 and a look-ahead of 9 gives (9 +
    // 7) / 8 = 2.
    const std::int64_t lc = (leftOffset + sub / 2) / sub;
    const std::int64_t rc = (rightOffset + sub - 1) / sub;
    if (profile) {
        // inferenceSeconds spans the whole model call, so it already includes the three parts
        // added below; the clock then restarts to time the state update alone.
        profile->inferenceSeconds += nemotron3DiarizerSince(start);
        profile->inputPrepSeconds += output.inputPrepSeconds;
        profile->predictSeconds += output.predictSeconds;
        profile->readbackSeconds += output.readbackSeconds;
        start = std::chrono::steady_clock::now();
    }
    auto result = updater_.update(state_, output.chunkEmbeddings, output.chunkLength, output.predictions,
                                  output.highResPredictions, lc, rc);
    if (profile) profile->stateUpdateSeconds += nemotron3DiarizerSince(start);
    return result;
}

std::vector<Nemotron3ChunkResult> Nemotron3Diarizer::drainChunks(bool flush) {
    std::vector<Nemotron3ChunkResult> results;
    while (auto chunk = frontend_.nextChunk(flush)) {
        auto result = runChunk(chunk->features, chunk->length, chunk->leftOffset, chunk->rightOffset, nullptr);
        if (flush) {
            // Never report past the audio that was received.
            const std::int64_t available = std::max<std::int64_t>(frontend_.melFramesComputed() - streamedFrameCount_, 0);
            // On a flush the mel count is final, so it bounds the total. With 1000 mel frames
            // computed and 960 already reported, a result of 48 frames is cut to 40.
            if (available < result.frameCount) {
                result.probabilities.resize(static_cast<std::size_t>(available * result.numSpeakers));
                result.frameCount = available;
            }
        }
        // Counted on unflushed drains too, since the limit above needs everything reported since
        // the reset.
        streamedFrameCount_ += result.frameCount;
        results.push_back(std::move(result));
    }
    return results;
}

// Runs a chunk the caller has prepared, with offsets in mel frames. It advances the shared state
// but bypasses the frontend and the streamed frame count.
Nemotron3ChunkResult Nemotron3Diarizer::step(std::span<const float> chunkFeatures, std::int64_t chunkMelLength,
                                             std::int64_t leftOffsetMel, std::int64_t rightOffsetMel) {
    return runChunk(chunkFeatures, chunkMelLength, leftOffsetMel, rightOffsetMel, nullptr);
}

Nemotron3Diarizer::CompleteResult Nemotron3Diarizer::processComplete(std::span<const float> samples,
                                                                     const std::optional<std::vector<bool>>& speechMask) {
    // Discards any stream in progress, so the recording starts with an empty speaker cache and
    // FIFO.
    reset();
    const auto start = std::chrono::steady_clock::now();
    PipelineProfile profile;
    auto mark = std::chrono::steady_clock::now();
    AudioMelSpectrogram mel(AudioMelSpectrogram::Options{});
    auto features = mel.computeFlat(samples, 0.0F, AudioMelSpectrogram::PaddingMode::center, std::nullopt);
    const std::int64_t featLength = features.melLength;
    const std::int64_t featSeqLength = samples.empty() ? 0 : features.numFrames;
    profile.melSeconds = nemotron3DiarizerSince(mark);

    const std::int64_t S = config_.numSpeakers;
    std::vector<float> probabilities;
    probabilities.reserve(static_cast<std::size_t>(S * featLength));
    Nemotron3FeatureLoader loader(config_, std::move(features.mel), featLength, featSeqLength);
    const std::int64_t coreMel = config_.subsamplingFactor * config_.chunkLen;
    std::int64_t maskStart = 0;
    while (true) {
        mark = std::chrono::steady_clock::now();
        auto chunk = loader.next();
        profile.chunkSliceSeconds += nemotron3DiarizerSince(mark);
        if (!chunk) break;
        // Moves in step with the loader's own core position, so the mask, indexed by mel frame, is
        // tested over this chunk's core only and not over its context or look-ahead.
        const std::int64_t maskEnd = std::min(featLength, maskStart + coreMel);
        bool speech = true;
        if (speechMask) {
            // Frames beyond the end of a short mask count as silence.
            const auto end = std::min<std::int64_t>(static_cast<std::int64_t>(speechMask->size()), maskEnd);
            speech = false;
            for (std::int64_t i = maskStart; i < end && !speech; ++i) speech = (*speechMask)[static_cast<std::size_t>(i)];
        }
        // A chunk without speech adds zero rows instead of running the model. The state is left
        // alone, so the cache and FIFO carry over unchanged to the next chunk with speech.
        if (!speech) {
            const std::int64_t sub = config_.subsamplingFactor;
            const std::int64_t lc = (chunk->leftOffset + sub / 2) / sub;
            const std::int64_t rc = (chunk->rightOffset + sub - 1) / sub;
            const std::int64_t E = (chunk->length + sub - 1) / sub;
            const std::int64_t t = std::max<std::int64_t>(
                0, std::min(config_.chunkEncFrames() - lc - rc, std::max<std::int64_t>(E - lc, 0)));
            probabilities.insert(probabilities.end(), static_cast<std::size_t>(t * config_.upsampleFactor * S), 0.0F);
            ++profile.skippedChunks;
        } else {
            auto result = runChunk(chunk->features, chunk->length, chunk->leftOffset, chunk->rightOffset, &profile);
            mark = std::chrono::steady_clock::now();
            probabilities.insert(probabilities.end(), result.probabilities.begin(), result.probabilities.end());
            profile.outputAppendSeconds += nemotron3DiarizerSince(mark);
            ++profile.chunkCount;
        }
        maskStart = maskEnd;
    }
    // Rows beyond the feature sequence are dropped; an empty recording has a sequence length of 0
    // and so returns no frames.
    const std::int64_t frameCount =
        std::min(static_cast<std::int64_t>(probabilities.size()) / S, featSeqLength);
    probabilities.resize(static_cast<std::size_t>(frameCount * S));
    profile.totalSeconds = nemotron3DiarizerSince(start);
    lastProfile_ = profile;
    return {std::move(probabilities), frameCount};
}

std::vector<Nemotron3Segment> Nemotron3Diarizer::segments(std::span<const float> probabilities,
                                                          std::int64_t frameCount, std::int64_t numSpeakers,
                                                          float threshold, float frameSeconds,
                                                          float minDurationSeconds) {
    std::vector<Nemotron3Segment> out;
    if (numSpeakers <= 0 || frameCount <= 0) return out;
    if (static_cast<std::int64_t>(probabilities.size()) < frameCount * numSpeakers) {
        throw Nemotron3Error::invalidState("fewer probabilities than frames × speakers");
    }
    for (std::int64_t s = 0; s < numSpeakers; ++s) {
        std::optional<std::int64_t> open;
        // The extra pass at i == frameCount reads no probability and counts as inactive, which
        // closes a segment still open at the end.
        for (std::int64_t i = 0; i <= frameCount; ++i) {
            const bool active = i < frameCount && probabilities[static_cast<std::size_t>(i * numSpeakers + s)] > threshold;
            if (active && !open) {
                open = i;
            } else if (!active && open) {
                // The end frame is exclusive. At 0.01 s per frame, activity in frames 10 to 59
                // closes at i = 60, lasts 50 × 0.01 = 0.5 s and is stored as 0.1 to 0.6.
                if (static_cast<float>(i - *open) * frameSeconds >= minDurationSeconds) {
                    out.push_back({s, static_cast<float>(*open) * frameSeconds, static_cast<float>(i) * frameSeconds});
                }
                open.reset();
            }
        }
    }
    // Segments were gathered speaker by speaker; the stable sort puts them in time order and keeps
    // the lower speaker index first on equal starts.
    std::stable_sort(out.begin(), out.end(),
                     [](const Nemotron3Segment& a, const Nemotron3Segment& b) { return a.startSeconds < b.startSeconds; });
    return out;
}

}  // namespace ombrisonic
