/*
 * Holds the value types and the speaker object that a timeline is built from: its settings, chunks
 * of predictions, speech segments and speakers. Positions are stored as whole frames, and seconds
 * are computed from them through the frame duration, with framesFromSeconds doing the rounding in
 * the other direction. A speaker keeps its finalized and tentative segments in two lists behind
 * its own lock, and segments move from the second to the first when it's finalized. Its public
 * accessors return copies, so callers never hold references into the guarded lists.
 */
#include "ombrisonic/diarization/DiarizerTimelineRecords.h"

#include "ombrisonic/foundation/TextFormatting.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ombrisonic {

// Rounds to the nearest frame, with halves going away from zero: 0.3 s at 0.08 s per frame is
// 3.75, so 4 frames, and 0.5 s is 6.25, so 6. Negative durations give negative counts.
std::int64_t framesFromSeconds(float seconds, float frameDurationSeconds) {
    const float quotient = seconds / frameDurationSeconds;
    const float rounded = std::round(quotient);
    // 2^63 is exactly representable; anything at or beyond it has no int64 value.
    constexpr float limit = 9223372036854775808.0F;
    // Converting a float outside the int64 range is undefined behaviour, so it's refused first.
    // The finite check also covers a zero frame duration, which gives infinity or NaN. The lower
    // bound is inclusive because -2^63 does fit.
    if (!std::isfinite(rounded) || rounded >= limit || rounded < -limit) {
        throw std::invalid_argument("A duration of " + std::to_string(seconds) + " s has no frame count at " +
                                    std::to_string(frameDurationSeconds) + " s per frame");
    }
    return static_cast<std::int64_t>(rounded);
}

// Either passes a probability through or turns it into a logit: 0.5 becomes 0 and 0.9 becomes
// about 2.2.
float evaluateActivity(DiarizerActivityType type, float x) {
    if (type == DiarizerActivityType::sigmoids) return x;
    // Without the clamp, 0 and 1 would give infinite logits; with it, results stay within about
    // 13.8 of zero. A NaN fails both comparisons and stays NaN.
    const float clamped = x <= 0.000001F ? 0.000001F : (x > 0.999999F ? 0.999999F : x);
    return std::log(clamped / (1.0F - clamped));
}

// --- DiarizerTimelineConfig ---

DiarizerTimelineConfig::DiarizerTimelineConfig(std::optional<std::int64_t> speakers, std::optional<float> frameDuration,
                                               float onset, float offset, std::int64_t onsetPad,
                                               std::int64_t offsetPad, std::int64_t minOn, std::int64_t minOff,
                                               DiarizerActivityType activity, std::optional<std::int64_t> maxStored,
                                               bool store)
    : numSpeakers(speakers.value_or(1)),
      frameDurationSeconds(frameDuration.value_or(0.08F)),
      onsetThreshold(onset),
      offsetThreshold(offset),
      onsetPadFrames(onsetPad),
      offsetPadFrames(offsetPad),
      minFramesOn(minOn),
      minFramesOff(minOff),
      maxStoredFrames(maxStored),
      activityType(activity),
      storeSegments(store) {
    // Runs once the members are set, so a config with no speaker slots or a negative storage limit
    // can't be constructed this way.
    validate();
}

// Takes paddings and minimum lengths in seconds and stores them as frames. At 0.08 s per frame, a
// 0.5 s onset pad becomes 6 frames.
DiarizerTimelineConfig DiarizerTimelineConfig::inSeconds(std::optional<std::int64_t> speakers,
                                                         std::optional<float> frameDuration, float onset,
                                                         float offset, float onsetPadSeconds, float offsetPadSeconds,
                                                         float minDurationOn, float minDurationOff,
                                                         DiarizerActivityType activity,
                                                         std::optional<std::int64_t> maxStored, bool store) {
    // The default is resolved here so that the conversions and the stored frame duration use the
    // same value.
    const float frame = frameDuration.value_or(0.08F);
    return DiarizerTimelineConfig(speakers, frame, onset, offset, framesFromSeconds(onsetPadSeconds, frame),
                                  framesFromSeconds(offsetPadSeconds, frame), framesFromSeconds(minDurationOn, frame),
                                  framesFromSeconds(minDurationOff, frame), activity, maxStored, store);
}

// Uses one threshold of 0.5 for both onset and offset, with no padding, no minimum lengths and no
// storage limit.
DiarizerTimelineConfig DiarizerTimelineConfig::defaultConfig(std::int64_t speakers, float frameDuration) {
    return DiarizerTimelineConfig(speakers, frameDuration, 0.5F, 0.5F, 0, 0, 0, 0, DiarizerActivityType::sigmoids,
                                  std::nullopt, true);
}

const DiarizerTimelineConfig& DiarizerTimelineConfig::sortformerDefault() {
    // Built on first use, once even when several threads get here together, and it lives until the
    // program ends, so the returned reference stays valid.
    static const DiarizerTimelineConfig config = defaultConfig(4, 0.08F);
    return config;
}

float DiarizerTimelineConfig::onsetPadSeconds() const {
    return static_cast<float>(onsetPadFrames) * frameDurationSeconds;
}
// Only the frame count is kept, so the value read back is the rounded one: setting 0.5 s at 0.08 s
// per frame stores 6 frames and reads back as 0.48 s. Changing frameDurationSeconds afterwards
// changes the seconds but not the frames.
void DiarizerTimelineConfig::setOnsetPadSeconds(float seconds) {
    onsetPadFrames = framesFromSeconds(seconds, frameDurationSeconds);
}
float DiarizerTimelineConfig::offsetPadSeconds() const {
    return static_cast<float>(offsetPadFrames) * frameDurationSeconds;
}
void DiarizerTimelineConfig::setOffsetPadSeconds(float seconds) {
    offsetPadFrames = framesFromSeconds(seconds, frameDurationSeconds);
}
float DiarizerTimelineConfig::minDurationOn() const { return static_cast<float>(minFramesOn) * frameDurationSeconds; }
void DiarizerTimelineConfig::setMinDurationOn(float seconds) {
    minFramesOn = framesFromSeconds(seconds, frameDurationSeconds);
}
float DiarizerTimelineConfig::minDurationOff() const {
    return static_cast<float>(minFramesOff) * frameDurationSeconds;
}
void DiarizerTimelineConfig::setMinDurationOff(float seconds) {
    minFramesOff = framesFromSeconds(seconds, frameDurationSeconds);
}

// Called by the constructor and again by the timeline, since members can be changed in between. A
// storage limit of 0 is valid and means that no finalized predictions are kept.
void DiarizerTimelineConfig::validate() const {
    if (numSpeakers < 1) {
        throw std::invalid_argument("A timeline needs at least one speaker slot, not " + std::to_string(numSpeakers));
    }
    if (maxStoredFrames && *maxStoredFrames < 0) {
        throw std::invalid_argument("maxStoredFrames must not be negative, not " + std::to_string(*maxStoredFrames));
    }
}

// --- DiarizerChunkResult ---

DiarizerChunkResult::DiarizerChunkResult(std::int64_t start, std::vector<float> finalized, std::int64_t finalizedCount,
                                         std::vector<float> tentative, std::int64_t tentativeCount)
    : finalizedPredictions(std::move(finalized)),
      finalizedFrameCount(finalizedCount),
      startFrame(start),
      tentativePredictions(std::move(tentative)),
      tentativeFrameCount(tentativeCount) {}

namespace {
// Reads one value from a flat array with one row per frame. With 4 speakers, frame 2 and speaker 1
// give index 9. Frames count from the start of the given array, not of the stream.
float chunkValueAt(const std::vector<float>& values, std::int64_t frameCount, std::int64_t speaker,
                   std::int64_t frame, std::int64_t numSpeakers) {
    // The speaker has to be checked on its own: with 4 speakers, frame 0 and speaker 5 would
    // otherwise land on frame 1, speaker 1.
    if (frame < 0 || speaker < 0 || frame >= frameCount || speaker >= numSpeakers) return 0.0F;
    const auto index = frame * numSpeakers + speaker;
    // A chunk whose counts claim more than its arrays hold answers 0, never reads past them.
    if (index >= static_cast<std::int64_t>(values.size())) return 0.0F;
    return values[static_cast<std::size_t>(index)];
}
}  // namespace

// Out-of-range requests answer 0, unlike the timeline's lookup of the same name, which answers
// NaN.
float DiarizerChunkResult::probability(std::int64_t speaker, std::int64_t frame, std::int64_t numSpeakers) const {
    return chunkValueAt(finalizedPredictions, finalizedFrameCount, speaker, frame, numSpeakers);
}
float DiarizerChunkResult::tentativeProbability(std::int64_t speaker, std::int64_t frame,
                                                std::int64_t numSpeakers) const {
    return chunkValueAt(tentativePredictions, tentativeFrameCount, speaker, frame, numSpeakers);
}

// --- DiarizerSegment ---

DiarizerSegment::DiarizerSegment(std::int64_t slot, std::int64_t start, std::int64_t end, bool finalized,
                                 float frameDuration, float activityValue)
    : id(newUUIDText()),
      speakerIndex(slot),
      startFrame(start),
      endFrame(end),
      isFinalized(finalized),
      frameDurationSeconds(frameDuration),
      activity(activityValue) {}

// Both ends snap to whole frames, so the times read back can differ slightly: a start of 0.3 s at
// 0.08 s per frame becomes frame 4, which is 0.32 s.
DiarizerSegment DiarizerSegment::inSeconds(std::int64_t slot, float startTime, float endTime, bool finalized,
                                           float frameDuration, float activityValue) {
    return DiarizerSegment(slot, framesFromSeconds(startTime, frameDuration), framesFromSeconds(endTime, frameDuration),
                           finalized, frameDuration, activityValue);
}

float DiarizerSegment::startTime() const { return static_cast<float>(startFrame) * frameDurationSeconds; }
float DiarizerSegment::endTime() const { return static_cast<float>(endFrame) * frameDurationSeconds; }
// endFrame is exclusive here: a segment from frame 10 to frame 15 lasts 5 frames, 0.4 s at 0.08 s
// per frame.
float DiarizerSegment::duration() const {
    return static_cast<float>(endFrame - startFrame) * frameDurationSeconds;
}
std::string DiarizerSegment::speakerLabel() const { return "Speaker " + std::to_string(speakerIndex); }

// Segments that merely touch count as overlapping: 0 to 10 and 10 to 20 do, 0 to 10 and 11 to 20
// don't.
bool DiarizerSegment::overlaps(const DiarizerSegment& other) const {
    return endFrame >= other.startFrame && other.endFrame >= startFrame;
}

// Merges another segment into this one, which keeps its own id, slot and finalized flag. The new
// range covers both, including a gap between them.
void DiarizerSegment::absorb(const DiarizerSegment& other) {
    const auto l1 = static_cast<float>(length());
    const auto l2 = static_cast<float>(other.length());
    // The average is weighted by length: 10 frames at 0.6 and 30 frames at 0.8 give 0.75. The
    // lengths are taken before the bounds change below, or the merged range would distort the
    // weights. Two empty segments give 0 rather than a division by zero.
    activity = l1 + l2 <= 0.0F ? 0.0F : (l2 * other.activity + l1 * activity) / (l1 + l2);
    startFrame = std::min(startFrame, other.startFrame);
    endFrame = std::max(endFrame, other.endFrame);
}

// Extending never shrinks a segment: a frame already inside the range leaves it as it was.
void DiarizerSegment::extendEnd(std::int64_t frame) { endFrame = std::max(endFrame, frame); }
void DiarizerSegment::extendStart(std::int64_t frame) { startFrame = std::min(startFrame, frame); }

// Orders by start, then end, then slot. Ids and activity don't take part, so two segments with the
// same range and slot are equivalent when sorted.
bool operator<(const DiarizerSegment& a, const DiarizerSegment& b) {
    if (a.startFrame != b.startFrame) return a.startFrame < b.startFrame;
    if (a.endFrame != b.endFrame) return a.endFrame < b.endFrame;
    return a.speakerIndex < b.speakerIndex;
}

// --- DiarizerSpeaker ---

DiarizerSpeaker::DiarizerSpeaker(std::string id, std::int64_t index, std::optional<std::string> name)
    : id_(std::move(id)), name_(std::move(name)), index_(index) {}

// Takes a new id instead of an old one because a snapshot doesn't store it; name, slot and both
// segment lists are copied.
DiarizerSpeaker::DiarizerSpeaker(const Snapshot& snapshot)
    : id_(newUUIDText()),
      name_(snapshot.name),
      index_(snapshot.index),
      finalized_(snapshot.finalizedSegments),
      tentative_(snapshot.tentativeSegments) {}

std::shared_ptr<DiarizerSpeaker> DiarizerSpeaker::make(std::int64_t index, std::optional<std::string> name) {
    return std::make_shared<DiarizerSpeaker>(newUUIDText(), index, std::move(name));
}

std::optional<std::string> DiarizerSpeaker::name() const {
    const std::scoped_lock guard(lock_);
    return name_;
}
std::int64_t DiarizerSpeaker::index() const {
    const std::scoped_lock guard(lock_);
    return index_;
}

std::vector<DiarizerSegment> DiarizerSpeaker::finalizedSegments() const {
    const std::scoped_lock guard(lock_);
    return finalized_;
}
void DiarizerSpeaker::setFinalizedSegments(std::vector<DiarizerSegment> segments) {
    const std::scoped_lock guard(lock_);
    finalized_ = std::move(segments);
}
std::vector<DiarizerSegment> DiarizerSpeaker::tentativeSegments() const {
    const std::scoped_lock guard(lock_);
    return tentative_;
}
void DiarizerSpeaker::setTentativeSegments(std::vector<DiarizerSegment> segments) {
    const std::scoped_lock guard(lock_);
    tentative_ = std::move(segments);
}
// Edits a copy and stores it back. The callback runs without the lock, so it may call this
// speaker's own methods, and if it throws, the stored list stays as it was.
void DiarizerSpeaker::modifyFinalizedSegments(const std::function<void(std::vector<DiarizerSegment>&)>& change) {
    auto copy = finalizedSegments();
    change(copy);
    setFinalizedSegments(std::move(copy));
}
void DiarizerSpeaker::modifyTentativeSegments(const std::function<void(std::vector<DiarizerSegment>&)>& change) {
    auto copy = tentativeSegments();
    change(copy);
    setTentativeSegments(std::move(copy));
}

// Falls back to the slot number when there is no name, for example "Speaker 2". An empty name
// still counts as a name and is returned as it is.
std::string DiarizerSpeaker::description() const {
    const std::scoped_lock guard(lock_);
    return name_ ? *name_ : "Speaker " + std::to_string(index_);
}

bool DiarizerSpeaker::hasSegments() const {
    const std::scoped_lock guard(lock_);
    return !finalized_.empty() || !tentative_.empty();
}
std::int64_t DiarizerSpeaker::segmentCount() const {
    const std::scoped_lock guard(lock_);
    return static_cast<std::int64_t>(finalized_.size() + tentative_.size());
}
std::int64_t DiarizerSpeaker::finalizedSegmentCount() const {
    const std::scoped_lock guard(lock_);
    return static_cast<std::int64_t>(finalized_.size());
}
std::int64_t DiarizerSpeaker::tentativeSegmentCount() const {
    const std::scoped_lock guard(lock_);
    return static_cast<std::int64_t>(tentative_.size());
}

// Tentative segments come after the finalized ones in the stream, so they're looked at first.
// popLast follows the same rule.
std::optional<DiarizerSegment> DiarizerSpeaker::lastSegment() const {
    const std::scoped_lock guard(lock_);
    if (!tentative_.empty()) return tentative_.back();
    if (!finalized_.empty()) return finalized_.back();
    return std::nullopt;
}

namespace {
// Plain sum of the segment lengths, so overlapping segments are counted more than once. It takes
// no lock, which lets callers add up both lists under a single one and get a consistent total.
float speakerSecondsOf(const std::vector<DiarizerSegment>& segments) {
    float total = 0.0F;
    for (const auto& segment : segments) total += segment.duration();
    return total;
}
std::int64_t speakerFramesOf(const std::vector<DiarizerSegment>& segments) {
    std::int64_t total = 0;
    for (const auto& segment : segments) total += segment.length();
    return total;
}
}  // namespace

float DiarizerSpeaker::speechDuration() const {
    const std::scoped_lock guard(lock_);
    return speakerSecondsOf(finalized_) + speakerSecondsOf(tentative_);
}
float DiarizerSpeaker::finalizedSpeechDuration() const {
    const std::scoped_lock guard(lock_);
    return speakerSecondsOf(finalized_);
}
float DiarizerSpeaker::tentativeSpeechDuration() const {
    const std::scoped_lock guard(lock_);
    return speakerSecondsOf(tentative_);
}
std::int64_t DiarizerSpeaker::numSpeechFrames() const {
    const std::scoped_lock guard(lock_);
    return speakerFramesOf(finalized_) + speakerFramesOf(tentative_);
}
std::int64_t DiarizerSpeaker::numFinalizedSpeechFrames() const {
    const std::scoped_lock guard(lock_);
    return speakerFramesOf(finalized_);
}
std::int64_t DiarizerSpeaker::numTentativeSpeechFrames() const {
    const std::scoped_lock guard(lock_);
    return speakerFramesOf(tentative_);
}

void DiarizerSpeaker::rename(std::optional<std::string> name) {
    const std::scoped_lock guard(lock_);
    name_ = std::move(name);
}
// Changes the speaker's slot number only; segments already stored keep the speakerIndex they were
// created with.
void DiarizerSpeaker::reassign(std::int64_t slot) {
    const std::scoped_lock guard(lock_);
    index_ = slot;
}

// Appends the tentative segments after the finalized ones, keeping their order, so the last entry
// of the joined list is still the latest one added.
void DiarizerSpeaker::finalize() {
    const std::scoped_lock guard(lock_);
    finalized_.insert(finalized_.end(), tentative_.begin(), tentative_.end());
    tentative_.clear();
}

// Only the segments go; id, name and slot survive, which is what lets a timeline reset keep its
// speakers.
void DiarizerSpeaker::reset() {
    const std::scoped_lock guard(lock_);
    finalized_.clear();
    tentative_.clear();
}

// Restores the slot and both lists, and the name unless the caller wants to keep the current one.
// The id is left alone, so it's still the same speaker to anyone who tracks it.
void DiarizerSpeaker::rollback(const Snapshot& snapshot, bool keepingName) {
    const std::scoped_lock guard(lock_);
    if (!keepingName) name_ = snapshot.name;
    index_ = snapshot.index;
    finalized_ = snapshot.finalizedSegments;
    tentative_ = snapshot.tentativeSegments;
}

DiarizerSpeaker::Snapshot DiarizerSpeaker::takeSnapshot() const {
    const std::scoped_lock guard(lock_);
    return Snapshot{name_, index_, finalized_, tentative_};
}

void DiarizerSpeaker::clearTentative(bool keepingCapacity) {
    const std::scoped_lock guard(lock_);
    if (keepingCapacity) {
        tentative_.clear();
    } else {
        // clear() leaves the vector's memory allocated; swapping with an empty temporary releases
        // it.
        std::vector<DiarizerSegment>().swap(tentative_);
    }
}

void DiarizerSpeaker::appendTentative(DiarizerSegment segment) {
    const std::scoped_lock guard(lock_);
    tentative_.push_back(std::move(segment));
}
void DiarizerSpeaker::appendFinalized(DiarizerSegment segment) {
    const std::scoped_lock guard(lock_);
    finalized_.push_back(std::move(segment));
}
// The segment's own flag picks the list, so one taken from another speaker can be added without
// the caller knowing which list it belongs to.
void DiarizerSpeaker::append(DiarizerSegment segment) {
    const std::scoped_lock guard(lock_);
    (segment.isFinalized ? finalized_ : tentative_).push_back(std::move(segment));
}

namespace {
// Moves the element out before pop_back destroys it. An empty list gives nullopt instead of
// undefined behaviour. The caller holds the lock.
std::optional<DiarizerSegment> speakerPopBack(std::vector<DiarizerSegment>& list) {
    if (list.empty()) return std::nullopt;
    auto last = std::move(list.back());
    list.pop_back();
    return last;
}
}  // namespace

std::optional<DiarizerSegment> DiarizerSpeaker::popLastTentative() {
    const std::scoped_lock guard(lock_);
    return speakerPopBack(tentative_);
}
std::optional<DiarizerSegment> DiarizerSpeaker::popLastFinalized() {
    const std::scoped_lock guard(lock_);
    return speakerPopBack(finalized_);
}
std::optional<DiarizerSegment> DiarizerSpeaker::popLast(bool fromFinalized) {
    const std::scoped_lock guard(lock_);
    return speakerPopBack(fromFinalized ? finalized_ : tentative_);
}
// Expects lock_ to be held already, so popLast and popLastIf can share it without locking twice.
// Finalized segments are touched only when there are no tentative ones.
std::optional<DiarizerSegment> DiarizerSpeaker::popLastLocked() {
    return tentative_.empty() ? speakerPopBack(finalized_) : speakerPopBack(tentative_);
}
std::optional<DiarizerSegment> DiarizerSpeaker::popLast() {
    const std::scoped_lock guard(lock_);
    return popLastLocked();
}
// Tests and removes under one lock, so the segment the predicate accepted is the one that's
// removed. Only the last segment is tested; if it's rejected, nothing earlier is tried. The
// predicate runs with the lock held and so mustn't call back into this speaker.
std::optional<DiarizerSegment> DiarizerSpeaker::popLastIf(
    const std::function<bool(const DiarizerSegment&)>& predicate) {
    const std::scoped_lock guard(lock_);
    // Has to choose the list by the same rule as popLastLocked, or one segment would be tested and
    // another removed.
    const auto& list = tentative_.empty() ? finalized_ : tentative_;
    if (list.empty() || !predicate(list.back())) return std::nullopt;
    return popLastLocked();
}

}  // namespace ombrisonic
