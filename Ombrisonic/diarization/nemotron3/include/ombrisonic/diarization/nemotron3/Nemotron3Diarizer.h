/*
 * Declares the class that ties front end, models and state updater together. Streaming callers
 * append audio, collect the chunks that are ready and finish the stream once; a whole recording
 * goes through a single call instead, and step takes features prepared by the caller. The speaker
 * cache and queue live in one state object carried from chunk to chunk, so chunks have to be run
 * in time order. Turning probabilities into speaker turns is a separate static step that needs no
 * loaded model.
 */
#pragma once
// The Nemotron 3 diarizer: 10 ms speaker probabilities for eight slots, streamed
// chunk by chunk or for a whole recording, and speaker turns from them.

#include "ombrisonic/diarization/nemotron3/Nemotron3Config.h"
#include "ombrisonic/diarization/nemotron3/Nemotron3Frontend.h"
#include "ombrisonic/diarization/nemotron3/Nemotron3Models.h"
#include "ombrisonic/diarization/nemotron3/Nemotron3StateUpdater.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic {

// Not synchronised: one caller at a time.
class Nemotron3Diarizer {
public:
    // Times are in seconds and start at zero.
    struct PipelineProfile {
        double melSeconds = 0.0;
        double chunkSliceSeconds = 0.0;
        double inferenceSeconds = 0.0;
        double inputPrepSeconds = 0.0;
        double predictSeconds = 0.0;
        double readbackSeconds = 0.0;
        double stateUpdateSeconds = 0.0;
        double outputAppendSeconds = 0.0;
        double totalSeconds = 0.0;
        std::int64_t chunkCount = 0;
        std::int64_t skippedChunks = 0;
    };

    // Carries no speaker count, so the row width has to be taken from config().
    struct CompleteResult {
        std::vector<float> probabilities;  // frameCount × numSpeakers
        std::int64_t frameCount = 0;
    };

    Nemotron3Diarizer(Nemotron3Config config, Nemotron3Models models);

    const Nemotron3Config& config() const { return config_; }
    std::int64_t streamedFrameCount() const { return streamedFrameCount_; }
    // This and state() return references to live members, so copy them to keep values across later
    // calls.
    const PipelineProfile& lastProfile() const { return lastProfile_; }
    const Nemotron3StreamingState& state() const { return state_; }

    void reset();
    // Throws invalidState after finishStream until reset.
    void appendAudio(std::span<const float> samples);
    std::vector<Nemotron3ChunkResult> processBufferedAudio();
    std::vector<Nemotron3ChunkResult> finishStream();
    // Lengths and offsets here are in mel frames, not encoder frames. A full default chunk has
    // 104: 72 of core and 32 of right context.
    Nemotron3ChunkResult step(std::span<const float> chunkFeatures, std::int64_t chunkMelLength,
                              std::int64_t leftOffsetMel, std::int64_t rightOffsetMel);
    // speechMask: one entry per 10 ms mel frame; chunks without speech under their core are skipped.
    CompleteResult processComplete(std::span<const float> samples,
                                   const std::optional<std::vector<bool>>& speechMask = std::nullopt);

    // The result depends on the arguments alone. frameSeconds must fit the rows passed in: at
    // 0.01, frame 150 lies at 1.5 s.
    static std::vector<Nemotron3Segment> segments(std::span<const float> probabilities, std::int64_t frameCount,
                                                  std::int64_t numSpeakers, float threshold, float frameSeconds,
                                                  float minDurationSeconds);

private:
    std::vector<Nemotron3ChunkResult> drainChunks(bool flush);
    Nemotron3ChunkResult runChunk(std::span<const float> features, std::int64_t length, std::int64_t leftOffset,
                                  std::int64_t rightOffset, PipelineProfile* profile);

    // Declared first because members are initialised in this order, so those below can be built
    // from it.
    Nemotron3Config config_;
    Nemotron3Models models_;
    Nemotron3StateUpdater updater_;
    Nemotron3StreamingState state_;
    Nemotron3StreamingFrontend frontend_;
    // Stands for the finished state in which appendAudio throws.
    bool streamFinished_ = false;
    std::int64_t streamedFrameCount_ = 0;
    PipelineProfile lastProfile_;
};

}  // namespace ombrisonic
