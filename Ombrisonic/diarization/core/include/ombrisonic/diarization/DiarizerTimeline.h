#pragma once
// The frame timeline of one diarized stream: per-frame speaker probabilities
// in, finalized and tentative speaker segments out.

#include "ombrisonic/diarization/DiarizerTimelineRecords.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic {

class DiarizerTimelineError : public std::runtime_error {
public:
    enum class Kind { misalignedFinalizedPredictions, misalignedTentativePredictions };

    static DiarizerTimelineError misalignedFinalizedPredictions(std::int64_t count, std::int64_t speakerCount);
    static DiarizerTimelineError misalignedTentativePredictions(std::int64_t count, std::int64_t speakerCount);

    Kind kind() const noexcept { return kind_; }
    std::int64_t count() const noexcept { return count_; }
    std::int64_t speakerCount() const noexcept { return speakerCount_; }

private:
    DiarizerTimelineError(Kind kind, std::int64_t count, std::int64_t speakerCount, const std::string& description)
        : std::runtime_error(description), kind_(kind), count_(count), speakerCount_(speakerCount) {}
    Kind kind_;
    std::int64_t count_;
    std::int64_t speakerCount_;
};

// What one chunk emitted, ordered by slot and then by time.
struct DiarizerTimelineUpdate {
    std::vector<DiarizerSegment> finalizedSegments;
    std::vector<DiarizerSegment> tentativeSegments;
    DiarizerChunkResult chunkResult;
};

// Thread-safe: every public member holds the timeline's own non-recursive lock
// for its whole run (the lock order is the timeline, then one speaker). A
// predicate given to reset runs under that lock and must not call the timeline.
class DiarizerTimeline {
public:
    // Per-slot state of the segment builder, carried from one block to the next.
    struct SegmentScratch {
        static constexpr std::int64_t noFrame = std::numeric_limits<std::int64_t>::min();
        bool speaking = false;
        bool hasSegment = false;  // a closed, not yet emitted segment is held
        std::int64_t startFrame = noFrame;
        std::int64_t endFrame = noFrame;  // exclusive
        float activitySum = 0.0F;
        std::int64_t activeFrameCount = 0;
        std::int64_t unmergedStartFrame = noFrame;
        float unmergedActivitySum = 0.0F;
        std::int64_t unmergedActiveFrameCount = 0;

        bool operator==(const SegmentScratch&) const = default;
    };

    struct Snapshot {
        std::map<std::int64_t, DiarizerSpeaker::Snapshot> speakers;
        std::vector<float> finalizedPredictions;
        std::vector<float> tentativePredictions;
        std::int64_t numFinalizedFrames = 0;
        std::vector<SegmentScratch> scratches;
    };

    struct ConfiguredSnapshot {
        DiarizerTimelineConfig config;
        Snapshot snapshot;
    };

    enum class KeptOnReset { nothing, namedSpeakers, allSpeakers, speakersWithoutSegments, speakersWithSegments };

    using SpeakerTable = std::map<std::int64_t, std::shared_ptr<DiarizerSpeaker>>;

    // Throws std::invalid_argument for a configuration that fails validate().
    explicit DiarizerTimeline(DiarizerTimelineConfig config);
    // Rebuilt from complete predictions; throws DiarizerTimelineError when misaligned.
    DiarizerTimeline(std::span<const float> finalizedPredictions, std::span<const float> tentativePredictions,
                     DiarizerTimelineConfig config, bool isComplete);
    DiarizerTimeline(std::span<const float> allPredictions, DiarizerTimelineConfig config, bool isComplete);
    // Speakers are recreated (with fresh identifiers) only when the configuration stores segments.
    DiarizerTimeline(const Snapshot& snapshot, DiarizerTimelineConfig config);
    explicit DiarizerTimeline(const ConfiguredSnapshot& configured);
    virtual ~DiarizerTimeline() = default;

    DiarizerTimeline(const DiarizerTimeline&) = delete;
    DiarizerTimeline& operator=(const DiarizerTimeline&) = delete;

    const DiarizerTimelineConfig& config() const { return config_; }

    virtual std::vector<float> finalizedPredictions() const;
    virtual std::vector<float> tentativePredictions() const;
    virtual std::int64_t numFinalizedFrames() const;
    virtual std::int64_t numTentativeFrames() const;
    virtual std::int64_t numFrames() const;
    // A copy of the table; the speakers themselves are shared.
    virtual SpeakerTable speakers() const;
    virtual bool hasSegments() const;
    virtual float finalizedDuration() const;
    virtual float tentativeDuration() const;
    virtual float duration() const;
    virtual std::int64_t speakerCapacity() const { return config_.numSpeakers; }

    // Throws DiarizerTimelineError (nothing changed) when a count is not a multiple of numSpeakers.
    virtual DiarizerTimelineUpdate addPredictions(std::span<const float> finalizedPredictions,
                                                  std::span<const float> tentativePredictions);
    virtual DiarizerTimelineUpdate addChunk(const DiarizerChunkResult& chunk);
    // End of the stream: the tentative frames and segments become finalized.
    virtual void finalize();
    virtual void resetKeepingSpeakersWhere(const std::function<bool(const DiarizerSpeaker&)>& keep);
    virtual void reset(bool keepingSpeakers);
    virtual DiarizerTimelineUpdate rebuild(std::span<const float> finalizedPredictions,
                                           std::span<const float> tentativePredictions, bool keepingSpeakers,
                                           bool isComplete);
    virtual void rollback(const Snapshot& snapshot, bool keepingSpeakers);
    virtual Snapshot takeSnapshot() const;
    // Absent when the index is outside the slots, or no slot is free.
    virtual std::shared_ptr<DiarizerSpeaker> upsertSpeaker(std::optional<std::string> name,
                                                           std::optional<std::int64_t> atIndex);
    virtual std::shared_ptr<DiarizerSpeaker> upsertSpeaker(std::shared_ptr<DiarizerSpeaker> speaker,
                                                           std::optional<std::int64_t> atIndex,
                                                           bool transferCurrentSegment);
    virtual std::shared_ptr<DiarizerSpeaker> removeSpeaker(std::int64_t atIndex, bool clearCurrentSegment);
    // Absolute frames; NaN outside the stored data.
    virtual float probability(std::int64_t speaker, std::int64_t frame) const;
    virtual float tentativeProbability(std::int64_t speaker, std::int64_t frame) const;

protected:
    // The caller holds the lock.
    DiarizerTimelineUpdate applyChunkUnlocked(const DiarizerChunkResult& chunk);
    void finalizeUnlocked();
    void resetUnlocked(bool keepingSpeakers);
    void updateSegments(std::span<const float> predictions, bool isFinalized, bool flush,
                        std::vector<DiarizerSegment>& finalizedOut, std::vector<DiarizerSegment>& tentativeOut);
    void trimFinalizedPredictions();
    void validatePredictionCounts(std::span<const float> finalized, std::span<const float> tentative) const;

private:
    DiarizerTimelineUpdate rebuildUnlocked(std::span<const float> finalized, std::span<const float> tentative,
                                           bool keepingSpeakers, bool isComplete);
    std::optional<std::int64_t> resolveSlotUnlocked(std::optional<std::int64_t> atIndex) const;
    std::int64_t tentativeFrameCountUnlocked() const;
    void emitSegment(std::int64_t slot, std::int64_t start, std::int64_t end, bool finalized, float activitySum,
                     std::int64_t activeCount, std::vector<DiarizerSegment>& finalizedOut,
                     std::vector<DiarizerSegment>& tentativeOut);

    mutable std::mutex lock_;
    const DiarizerTimelineConfig config_;
    SpeakerTable speakers_;
    std::vector<float> finalizedPredictions_;
    std::vector<float> tentativePredictions_;
    std::int64_t finalizedCursorFrame_ = 0;
    std::vector<SegmentScratch> scratches_;
};

}  // namespace ombrisonic
