#pragma once
// Records of the diarizer timeline: its settings, one chunk of model output,
// a speaker segment measured in frames, and a lock-guarded speaker slot.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ombrisonic {

// Seconds / frame duration computed in float, rounded halves away from zero.
// Throws std::invalid_argument when the quotient is not finite or has no int64 value.
std::int64_t framesFromSeconds(float seconds, float frameDurationSeconds);

enum class DiarizerActivityType { sigmoids, logits };

// Identity for sigmoids; for logits the log-odds of x clamped to [1e-6, 0.999999].
float evaluateActivity(DiarizerActivityType type, float x);

// Settings of one timeline. Both initialisers refuse (std::invalid_argument) a
// speaker count below 1, a negative maxStoredFrames and seconds without a frame count.
struct DiarizerTimelineConfig {
    std::int64_t numSpeakers = 1;
    float frameDurationSeconds = 0.08F;
    float onsetThreshold = 0.5F;
    float offsetThreshold = 0.5F;
    std::int64_t onsetPadFrames = 0;
    std::int64_t offsetPadFrames = 0;
    std::int64_t minFramesOn = 0;   // shortest region kept, onset to offset
    std::int64_t minFramesOff = 0;  // largest gap between widened regions still joined
    std::optional<std::int64_t> maxStoredFrames;  // absent keeps all, 0 keeps none
    DiarizerActivityType activityType = DiarizerActivityType::sigmoids;
    bool storeSegments = true;

    DiarizerTimelineConfig() = default;
    // In frames; an absent speaker count is 1, an absent frame duration 0.08 s.
    DiarizerTimelineConfig(std::optional<std::int64_t> numSpeakers, std::optional<float> frameDurationSeconds,
                           float onsetThreshold, float offsetThreshold, std::int64_t onsetPadFrames,
                           std::int64_t offsetPadFrames, std::int64_t minFramesOn, std::int64_t minFramesOff,
                           DiarizerActivityType activityType, std::optional<std::int64_t> maxStoredFrames,
                           bool storeSegments);
    // In seconds: pads and minimum durations become frame counts.
    static DiarizerTimelineConfig inSeconds(std::optional<std::int64_t> numSpeakers,
                                            std::optional<float> frameDurationSeconds, float onsetThreshold,
                                            float offsetThreshold, float onsetPadSeconds, float offsetPadSeconds,
                                            float minDurationOn, float minDurationOff,
                                            DiarizerActivityType activityType,
                                            std::optional<std::int64_t> maxStoredFrames, bool storeSegments);

    // Thresholds 0.5, no pads or minimums, every frame stored, sigmoids, segments stored.
    static DiarizerTimelineConfig defaultConfig(std::int64_t numSpeakers, float frameDurationSeconds);
    // 4 speakers of 0.08 s frames, otherwise as defaultConfig. Built once.
    static const DiarizerTimelineConfig& sortformerDefault();

    // Frames × frame duration; the setters round as framesFromSeconds (and throw as it does).
    float onsetPadSeconds() const;
    void setOnsetPadSeconds(float seconds);
    float offsetPadSeconds() const;
    void setOffsetPadSeconds(float seconds);
    float minDurationOn() const;
    void setMinDurationOn(float seconds);
    float minDurationOff() const;
    void setMinDurationOff(float seconds);

    // Throws std::invalid_argument for a speaker count below 1 or a negative maxStoredFrames.
    void validate() const;
};

// One chunk of model output: frame-major predictions, numSpeakers values per frame.
struct DiarizerChunkResult {
    std::vector<float> finalizedPredictions;
    std::int64_t finalizedFrameCount = 0;
    std::int64_t startFrame = 0;  // absolute index of the chunk's first frame
    std::vector<float> tentativePredictions;
    std::int64_t tentativeFrameCount = 0;

    DiarizerChunkResult() = default;
    DiarizerChunkResult(std::int64_t startFrame, std::vector<float> finalizedPredictions,
                        std::int64_t finalizedFrameCount, std::vector<float> tentativePredictions,
                        std::int64_t tentativeFrameCount);

    std::int64_t tentativeStartFrame() const { return startFrame + finalizedFrameCount; }
    // Frame and speaker counted within the chunk; anything outside gives 0.
    float probability(std::int64_t speaker, std::int64_t frame, std::int64_t numSpeakers) const;
    float tentativeProbability(std::int64_t speaker, std::int64_t frame, std::int64_t numSpeakers) const;
};

// A speaker segment [startFrame, endFrame). Equality and order look at the
// frames and the slot only, never at the identifier or the activity.
struct DiarizerSegment {
    std::string id;  // fresh upper-case UUID text
    std::int64_t speakerIndex = 0;
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    bool isFinalized = false;
    float frameDurationSeconds = 0.08F;
    float activity = 0.0F;  // mean activity over the active frames

    DiarizerSegment(std::int64_t speakerIndex, std::int64_t startFrame, std::int64_t endFrame, bool finalized,
                    float frameDurationSeconds, float activity = 0.0F);
    // Times become frames as framesFromSeconds (and throw as it does).
    static DiarizerSegment inSeconds(std::int64_t speakerIndex, float startTime, float endTime, bool finalized,
                                     float frameDurationSeconds, float activity = 0.0F);

    float startTime() const;
    float endTime() const;
    float duration() const;
    std::int64_t length() const { return endFrame - startFrame; }
    std::string speakerLabel() const;

    // Touching segments overlap.
    bool overlaps(const DiarizerSegment& other) const;
    // Length-weighted activity, the union of both spans.
    void absorb(const DiarizerSegment& other);
    void extendEnd(std::int64_t frame);
    void extendStart(std::int64_t frame);

    friend bool operator==(const DiarizerSegment& a, const DiarizerSegment& b) {
        return a.startFrame == b.startFrame && a.endFrame == b.endFrame && a.speakerIndex == b.speakerIndex;
    }
    friend bool operator<(const DiarizerSegment& a, const DiarizerSegment& b);
};

// One speaker slot of a timeline and its two segment lists. Shared (shared_ptr)
// between the timeline and its readers; every member takes the speaker's own
// non-recursive lock, so it is safe from any thread. A predicate given to popLast
// runs under that lock and must not use the same speaker.
class DiarizerSpeaker {
public:
    struct Snapshot {
        std::optional<std::string> name;
        std::int64_t index = 0;
        std::vector<DiarizerSegment> finalizedSegments;
        std::vector<DiarizerSegment> tentativeSegments;
    };

    DiarizerSpeaker(std::string id, std::int64_t index, std::optional<std::string> name = std::nullopt);
    // A fresh identifier, the snapshot's name, slot and lists.
    explicit DiarizerSpeaker(const Snapshot& snapshot);
    static std::shared_ptr<DiarizerSpeaker> make(std::int64_t index, std::optional<std::string> name = std::nullopt);

    DiarizerSpeaker(const DiarizerSpeaker&) = delete;
    DiarizerSpeaker& operator=(const DiarizerSpeaker&) = delete;

    const std::string& id() const { return id_; }
    std::optional<std::string> name() const;
    void setName(std::optional<std::string> name) { rename(std::move(name)); }
    std::int64_t index() const;
    void setIndex(std::int64_t slot) { reassign(slot); }

    std::vector<DiarizerSegment> finalizedSegments() const;
    void setFinalizedSegments(std::vector<DiarizerSegment> segments);
    std::vector<DiarizerSegment> tentativeSegments() const;
    void setTentativeSegments(std::vector<DiarizerSegment> segments);
    // Reads a copy under the lock, lets the function change it, writes it back under the lock.
    void modifyFinalizedSegments(const std::function<void(std::vector<DiarizerSegment>&)>& change);
    void modifyTentativeSegments(const std::function<void(std::vector<DiarizerSegment>&)>& change);

    // The name, else "Speaker <index>".
    std::string description() const;
    bool hasSegments() const;
    std::int64_t segmentCount() const;
    std::int64_t finalizedSegmentCount() const;
    std::int64_t tentativeSegmentCount() const;
    // The last tentative segment, else the last finalized one.
    std::optional<DiarizerSegment> lastSegment() const;
    float speechDuration() const;
    float finalizedSpeechDuration() const;
    float tentativeSpeechDuration() const;
    std::int64_t numSpeechFrames() const;
    std::int64_t numFinalizedSpeechFrames() const;
    std::int64_t numTentativeSpeechFrames() const;

    void rename(std::optional<std::string> name);
    void reassign(std::int64_t slot);
    // The tentative segments join the finalized list with their flags unchanged.
    void finalize();
    void reset();
    void rollback(const Snapshot& snapshot, bool keepingName);
    Snapshot takeSnapshot() const;
    void clearTentative(bool keepingCapacity);
    void appendTentative(DiarizerSegment segment);
    void appendFinalized(DiarizerSegment segment);
    // To the finalized list when the segment is finalized, else to the tentative list.
    void append(DiarizerSegment segment);
    std::optional<DiarizerSegment> popLastTentative();
    std::optional<DiarizerSegment> popLastFinalized();
    std::optional<DiarizerSegment> popLast(bool fromFinalized);
    std::optional<DiarizerSegment> popLast();
    // Removes lastSegment when the predicate accepts it; an exception from the
    // predicate passes through with nothing removed.
    std::optional<DiarizerSegment> popLastIf(const std::function<bool(const DiarizerSegment&)>& predicate);

private:
    std::optional<DiarizerSegment> popLastLocked();

    mutable std::mutex lock_;
    const std::string id_;
    std::optional<std::string> name_;
    std::int64_t index_;
    std::vector<DiarizerSegment> finalized_;
    std::vector<DiarizerSegment> tentative_;
};

}  // namespace ombrisonic
