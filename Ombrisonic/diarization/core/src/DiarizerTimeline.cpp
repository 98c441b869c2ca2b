/*
 * Keeps a diarization stream's per-frame speaker predictions and its table of speakers in step.
 * Predictions lie in flat arrays, one value per speaker slot for each frame, split into a
 * finalized part and a tentative tail that each new chunk replaces. A chunk is checked, stored and
 * passed to updateSegments, while finalizedCursorFrame_ counts the finalized frames seen so far,
 * including those since trimmed from storage. Public methods take lock_ and then call the helpers,
 * which expect it to be held already. Speakers have a lock of their own, taken after the
 * timeline's.
 */
#include "ombrisonic/diarization/DiarizerTimeline.h"

#include <cmath>
#include <limits>

namespace ombrisonic {

namespace {
// Lets a constructor check the config inside its initializer list, so a bad speaker count throws
// before it's used to size scratches_.
DiarizerTimelineConfig validatedTimelineConfig(DiarizerTimelineConfig config) {
    config.validate();
    return config;
}

// For 10 finalized values and 4 speakers this gives "The number of finalized predictions (10)
// isn't a multiple of the speaker count (4)."
std::string misalignedText(const char* which, std::int64_t count, std::int64_t speakerCount) {
    return std::string("The number of ") + which + " predictions (" + std::to_string(count) + ") isn't a " +
           "multiple of the speaker count (" + std::to_string(speakerCount) + ").";
}
}  // namespace

// Carries the kind and both counts next to the text, so a catcher can tell the cases apart without
// parsing the message.
DiarizerTimelineError DiarizerTimelineError::misalignedFinalizedPredictions(std::int64_t count,
                                                                            std::int64_t speakerCount) {
    return {Kind::misalignedFinalizedPredictions, count, speakerCount, misalignedText("finalized", count, speakerCount)};
}

DiarizerTimelineError DiarizerTimelineError::misalignedTentativePredictions(std::int64_t count,
                                                                            std::int64_t speakerCount) {
    return {Kind::misalignedTentativePredictions, count, speakerCount, misalignedText("tentative", count, speakerCount)};
}

// scratches_ is sized from config_ rather than from the moved-from parameter, so config_ has to be
// declared before scratches_ in the class.
DiarizerTimeline::DiarizerTimeline(DiarizerTimelineConfig config)
    : config_(validatedTimelineConfig(std::move(config))),
      scratches_(static_cast<std::size_t>(config_.numSpeakers)) {}

DiarizerTimeline::DiarizerTimeline(std::span<const float> finalized, std::span<const float> tentative,
                                   DiarizerTimelineConfig config, bool isComplete)
    : DiarizerTimeline(std::move(config)) {
    // rebuildUnlocked expects the lock to be held, and that holds during construction too.
    const std::scoped_lock guard(lock_);
    rebuildUnlocked(finalized, tentative, false, isComplete);
}

DiarizerTimeline::DiarizerTimeline(std::span<const float> allPredictions, DiarizerTimelineConfig config,
                                   bool isComplete)
    : DiarizerTimeline(allPredictions, {}, std::move(config), isComplete) {}

// Restores the stream state under a config that may differ from the one the snapshot was taken
// with. The speakers become new objects with new ids, because a speaker snapshot carries no id, so
// changes to them don't reach the speakers of the timeline that was captured.
DiarizerTimeline::DiarizerTimeline(const Snapshot& snapshot, DiarizerTimelineConfig config)
    : config_(validatedTimelineConfig(std::move(config))),
      finalizedPredictions_(snapshot.finalizedPredictions),
      tentativePredictions_(snapshot.tentativePredictions),
      finalizedCursorFrame_(snapshot.numFinalizedFrames),
      scratches_(snapshot.scratches) {
    // The segment builder needs one scratch per slot, whatever the snapshot held.
    scratches_.resize(static_cast<std::size_t>(config_.numSpeakers));
    // Without segment storage the predictions, cursor and scratches are still restored, but the
    // speaker table starts empty.
    if (!config_.storeSegments) return;
    for (const auto& [slot, speaker] : snapshot.speakers) {
        speakers_[slot] = std::make_shared<DiarizerSpeaker>(speaker);
    }
}

DiarizerTimeline::DiarizerTimeline(const ConfiguredSnapshot& configured)
    : DiarizerTimeline(configured.snapshot, configured.config) {}

std::vector<float> DiarizerTimeline::finalizedPredictions() const {
    const std::scoped_lock guard(lock_);
    return finalizedPredictions_;
}

std::vector<float> DiarizerTimeline::tentativePredictions() const {
    const std::scoped_lock guard(lock_);
    return tentativePredictions_;
}

// Reads the cursor rather than the array size, because trimming removes old frames from the array
// without moving the cursor back.
std::int64_t DiarizerTimeline::numFinalizedFrames() const {
    const std::scoped_lock guard(lock_);
    return finalizedCursorFrame_;
}

// Derived from the array, so there is no second counter to keep in step. The division is exact
// because counts are validated before the predictions are stored.
std::int64_t DiarizerTimeline::tentativeFrameCountUnlocked() const {
    return static_cast<std::int64_t>(tentativePredictions_.size()) / config_.numSpeakers;
}

std::int64_t DiarizerTimeline::numTentativeFrames() const {
    const std::scoped_lock guard(lock_);
    return tentativeFrameCountUnlocked();
}

std::int64_t DiarizerTimeline::numFrames() const {
    const std::scoped_lock guard(lock_);
    return finalizedCursorFrame_ + tentativeFrameCountUnlocked();
}

// The table is a copy but its speakers are shared with the timeline: adding or erasing entries in
// the result changes nothing here, while renaming a speaker does.
DiarizerTimeline::SpeakerTable DiarizerTimeline::speakers() const {
    const std::scoped_lock guard(lock_);
    return speakers_;
}

bool DiarizerTimeline::hasSegments() const {
    const std::scoped_lock guard(lock_);
    for (const auto& entry : speakers_) {
        if (entry.second->hasSegments()) return true;
    }
    return false;
}

float DiarizerTimeline::finalizedDuration() const {
    const std::scoped_lock guard(lock_);
    return static_cast<float>(finalizedCursorFrame_) * config_.frameDurationSeconds;
}

float DiarizerTimeline::tentativeDuration() const {
    const std::scoped_lock guard(lock_);
    return static_cast<float>(tentativeFrameCountUnlocked()) * config_.frameDurationSeconds;
}

float DiarizerTimeline::duration() const {
    const std::scoped_lock guard(lock_);
    return static_cast<float>(finalizedCursorFrame_ + tentativeFrameCountUnlocked()) * config_.frameDurationSeconds;
}

// Wraps raw predictions in a chunk that starts at the current cursor. The counts are checked
// before the frame counts are computed, because the integer division would silently drop a partial
// frame: 10 values for 4 speakers would pass as 2 frames.
DiarizerTimelineUpdate DiarizerTimeline::addPredictions(std::span<const float> finalized,
                                                        std::span<const float> tentative) {
    const std::scoped_lock guard(lock_);
    validatePredictionCounts(finalized, tentative);
    const auto n = config_.numSpeakers;
    const DiarizerChunkResult chunk(finalizedCursorFrame_, std::vector<float>(finalized.begin(), finalized.end()),
                                    static_cast<std::int64_t>(finalized.size()) / n,
                                    std::vector<float>(tentative.begin(), tentative.end()),
                                    static_cast<std::int64_t>(tentative.size()) / n);
    return applyChunkUnlocked(chunk);
}

DiarizerTimelineUpdate DiarizerTimeline::addChunk(const DiarizerChunkResult& chunk) {
    const std::scoped_lock guard(lock_);
    return applyChunkUnlocked(chunk);
}

// Common path of addPredictions and addChunk; the caller holds lock_. Validation comes first, so a
// misaligned chunk throws before anything is changed. The frames go in at the timeline's own
// cursor, and chunk.startFrame isn't read here.
DiarizerTimelineUpdate DiarizerTimeline::applyChunkUnlocked(const DiarizerChunkResult& chunk) {
    validatePredictionCounts(chunk.finalizedPredictions, chunk.tentativePredictions);
    // A limit of 0 means no finalized history at all, so the copy is skipped instead of being
    // inserted and trimmed straight away. An absent limit means unlimited storage.
    if (!config_.maxStoredFrames || *config_.maxStoredFrames != 0) {
        finalizedPredictions_.insert(finalizedPredictions_.end(), chunk.finalizedPredictions.begin(),
                                     chunk.finalizedPredictions.end());
        trimFinalizedPredictions();
    }
    tentativePredictions_ = chunk.tentativePredictions;
    // The old tentative segments came from the tail just replaced, so they must go before new ones
    // are built or the same speech would be listed twice. The capacity is kept because the lists
    // fill again with each chunk.
    for (const auto& entry : speakers_) entry.second->clearTentative(true);

    DiarizerTimelineUpdate update{{}, {}, chunk};
    updateSegments(chunk.finalizedPredictions, true, false, update.finalizedSegments, update.tentativeSegments);
    // The cursor moves between the two calls: during the first it stands at the first new
    // finalized frame, during the second at the first tentative one. Moving this line would shift
    // one of the two sets of frames.
    finalizedCursorFrame_ += chunk.finalizedFrameCount;
    updateSegments(chunk.tentativePredictions, false, true, update.finalizedSegments, update.tentativeSegments);
    return update;
}

void DiarizerTimeline::finalize() {
    const std::scoped_lock guard(lock_);
    finalizeUnlocked();
}

// Turns the tentative tail into finalized data, for predictions and speakers alike; the caller
// holds lock_. With 100 finalized and 6 tentative frames the cursor ends at 106 and the tail is
// empty. Calling it again with nothing tentative changes nothing.
void DiarizerTimeline::finalizeUnlocked() {
    finalizedPredictions_.insert(finalizedPredictions_.end(), tentativePredictions_.begin(),
                                 tentativePredictions_.end());
    // Must run before the clear below, since the tentative frame count is computed from that
    // array.
    finalizedCursorFrame_ += tentativeFrameCountUnlocked();
    tentativePredictions_.clear();
    for (const auto& entry : speakers_) entry.second->finalize();
    // Trimming waits until the tail has been added, so the limit applies to the joined history and
    // the newest frames are the ones that stay.
    trimFinalizedPredictions();
}

// Returns the stream to frame 0 and gives each slot a fresh scratch. Kept speakers lose their
// segments but stay the same objects with their id, name and slot, so pointers held elsewhere
// remain connected to the timeline.
void DiarizerTimeline::resetUnlocked(bool keepingSpeakers) {
    finalizedPredictions_.clear();
    tentativePredictions_.clear();
    finalizedCursorFrame_ = 0;
    scratches_.assign(static_cast<std::size_t>(config_.numSpeakers), SegmentScratch{});
    if (keepingSpeakers) {
        for (const auto& entry : speakers_) entry.second->reset();
    } else {
        speakers_.clear();
    }
}

// Drops the speakers the predicate rejects and then resets the rest. The predicate runs while the
// timeline's lock is held, so it should look only at the speaker it's given and not call back into
// the timeline.
void DiarizerTimeline::resetKeepingSpeakersWhere(const std::function<bool(const DiarizerSpeaker&)>& keep) {
    const std::scoped_lock guard(lock_);
    // The predicate sees the speakers as they were, segments included.
    std::erase_if(speakers_, [&](const auto& entry) { return !keep(*entry.second); });
    resetUnlocked(true);
}

void DiarizerTimeline::reset(bool keepingSpeakers) {
    const std::scoped_lock guard(lock_);
    resetUnlocked(keepingSpeakers);
}

DiarizerTimelineUpdate DiarizerTimeline::rebuild(std::span<const float> finalized, std::span<const float> tentative,
                                                 bool keepingSpeakers, bool isComplete) {
    const std::scoped_lock guard(lock_);
    return rebuildUnlocked(finalized, tentative, keepingSpeakers, isComplete);
}

// Replaces the whole stream, starting from frame 0; the caller holds lock_. Counts are checked
// before the reset, so misaligned input throws and leaves the old contents in place.
DiarizerTimelineUpdate DiarizerTimeline::rebuildUnlocked(std::span<const float> finalized,
                                                         std::span<const float> tentative, bool keepingSpeakers,
                                                         bool isComplete) {
    validatePredictionCounts(finalized, tentative);
    resetUnlocked(keepingSpeakers);
    finalizedPredictions_.assign(finalized.begin(), finalized.end());
    tentativePredictions_.assign(tentative.begin(), tentative.end());

    const auto n = config_.numSpeakers;
    // The chunk is copied before any trimming, so the returned update carries the full input even
    // when maxStoredFrames keeps only part of it.
    DiarizerTimelineUpdate update{
        {},
        {},
        DiarizerChunkResult(0, finalizedPredictions_, static_cast<std::int64_t>(finalized.size()) / n,
                            tentativePredictions_, static_cast<std::int64_t>(tentative.size()) / n)};
    updateSegments(finalized, true, false, update.finalizedSegments, update.tentativeSegments);
    finalizedCursorFrame_ = static_cast<std::int64_t>(finalized.size()) / n;
    updateSegments(tentative, false, true, update.finalizedSegments, update.tentativeSegments);
    if (isComplete) {
        // Runs after the update has been filled, so the caller still sees which segments were
        // tentative although the timeline itself no longer has a tentative tail. It trims as well,
        // so the other branch has to do so on its own.
        finalizeUnlocked();
    } else {
        trimFinalizedPredictions();
    }
    return update;
}

// Copies the speakers by value under the timeline's lock, so later changes to the live speakers
// don't alter the snapshot.
DiarizerTimeline::Snapshot DiarizerTimeline::takeSnapshot() const {
    const std::scoped_lock guard(lock_);
    Snapshot snapshot{{}, finalizedPredictions_, tentativePredictions_, finalizedCursorFrame_, scratches_};
    for (const auto& [slot, speaker] : speakers_) snapshot.speakers.emplace(slot, speaker->takeSnapshot());
    return snapshot;
}

// Puts the stream back to the snapshot while keeping the existing speaker objects, so pointers to
// them stay valid. With keepingSpeakers, speakers added since the snapshot remain in the table and
// current names survive; without it, names are restored and the added speakers are removed.
void DiarizerTimeline::rollback(const Snapshot& snapshot, bool keepingSpeakers) {
    const std::scoped_lock guard(lock_);
    finalizedPredictions_ = snapshot.finalizedPredictions;
    tentativePredictions_ = snapshot.tentativePredictions;
    finalizedCursorFrame_ = snapshot.numFinalizedFrames;
    scratches_ = snapshot.scratches;
    // The snapshot may come from a timeline with another speaker count, and slots index directly
    // into this vector.
    scratches_.resize(static_cast<std::size_t>(config_.numSpeakers));
    for (const auto& [slot, speakerSnapshot] : snapshot.speakers) {
        const auto found = speakers_.find(slot);
        if (found != speakers_.end()) found->second->rollback(speakerSnapshot, keepingSpeakers);
    }
    if (!keepingSpeakers) {
        std::erase_if(speakers_, [&](const auto& entry) { return !snapshot.speakers.contains(entry.first); });
    }
}

// An explicit index is accepted when it's in range, even if the slot is taken. Without one, the
// lowest free slot wins: with 0 and 2 taken out of 4, the answer is 1. A full table gives nullopt.
std::optional<std::int64_t> DiarizerTimeline::resolveSlotUnlocked(std::optional<std::int64_t> atIndex) const {
    if (atIndex) {
        if (*atIndex < 0 || *atIndex >= config_.numSpeakers) return std::nullopt;
        return atIndex;
    }
    for (std::int64_t slot = 0; slot < config_.numSpeakers; ++slot) {
        if (!speakers_.contains(slot)) return slot;
    }
    return std::nullopt;
}

// Renames the speaker already in the slot or creates a new one. Passing no name for an occupied
// slot clears the name it had. Returns null when the index is out of range or no slot is free.
std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::upsertSpeaker(std::optional<std::string> name,
                                                                 std::optional<std::int64_t> atIndex) {
    const std::scoped_lock guard(lock_);
    const auto slot = resolveSlotUnlocked(atIndex);
    if (!slot) return nullptr;
    if (const auto found = speakers_.find(*slot); found != speakers_.end()) {
        found->second->rename(std::move(name));
        return found->second;
    }
    auto speaker = DiarizerSpeaker::make(*slot, std::move(name));
    speakers_[*slot] = speaker;
    return speaker;
}

// Puts an existing speaker object into a slot, replacing the one there. A segment still being
// built can follow the slot to the new speaker: the old speaker's last segment moves over if it
// starts at or after the open start. With an open start of 40, a last segment starting at 42
// moves, while one starting at 30 stays.
std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::upsertSpeaker(std::shared_ptr<DiarizerSpeaker> speaker,
                                                                 std::optional<std::int64_t> atIndex,
                                                                 bool transferCurrentSegment) {
    if (!speaker) return nullptr;
    const std::scoped_lock guard(lock_);
    const auto slot = resolveSlotUnlocked(atIndex);
    if (!slot) return nullptr;
    auto& scratch = scratches_[static_cast<std::size_t>(*slot)];
    if (!transferCurrentSegment) {
        // Forgets the half-built segment, so speech begun under the previous speaker isn't
        // credited to the new one.
        scratch = SegmentScratch{};
    } else if (const auto found = speakers_.find(*slot);
               scratch.speaking && found != speakers_.end() && found->second != speaker) {
        const auto openStart = scratch.startFrame;
        auto moved = found->second->popLastIf(
            [openStart](const DiarizerSegment& segment) { return segment.startFrame >= openStart; });
        if (moved) speaker->append(std::move(*moved));
    }
    speakers_[*slot] = speaker;
    speaker->reassign(*slot);
    return speaker;
}

// Takes the speaker out of the table and hands it back with its segments. The scratch is cleared
// even when the slot has no speaker, because a slot can have an open segment without a table
// entry.
std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::removeSpeaker(std::int64_t atIndex, bool clearCurrentSegment) {
    const std::scoped_lock guard(lock_);
    if (atIndex < 0 || atIndex >= config_.numSpeakers) return nullptr;
    if (clearCurrentSegment) scratches_[static_cast<std::size_t>(atIndex)] = SegmentScratch{};
    const auto found = speakers_.find(atIndex);
    if (found == speakers_.end()) return nullptr;
    auto speaker = found->second;
    speakers_.erase(found);
    return speaker;
}

// Looks a finalized value up by absolute frame number, counting back from the end because trimming
// may have removed the start. With the cursor at 100, 4 speakers and 80 stored values, frame 95 is
// 5 back, its row starts at 80 - 20 = 60, and speaker 2 is at 62. Frames that are trimmed, not yet
// finalized or out of range give NaN, which can't be mistaken for a probability.
float DiarizerTimeline::probability(std::int64_t speaker, std::int64_t frame) const {
    const std::scoped_lock guard(lock_);
    const auto n = config_.numSpeakers;
    const auto stored = static_cast<std::int64_t>(finalizedPredictions_.size());
    // Frames far outside the stream would overflow the offset; they hold nothing.
    std::int64_t framesBack = 0;
    if (__builtin_sub_overflow(finalizedCursorFrame_, frame, &framesBack) || speaker < 0 || speaker >= n ||
        framesBack <= 0 || framesBack > stored / n) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const auto offset = stored - framesBack * n;
    return finalizedPredictions_[static_cast<std::size_t>(offset + speaker)];
}

// Tentative frames are numbered on from the cursor: with the cursor at 100 and 4 speakers, frame
// 102 is row 2, so speaker 1 is at index 9. Frames outside the tail give NaN.
float DiarizerTimeline::tentativeProbability(std::int64_t speaker, std::int64_t frame) const {
    const std::scoped_lock guard(lock_);
    const auto n = config_.numSpeakers;
    std::int64_t framesOn = 0;
    if (__builtin_sub_overflow(frame, finalizedCursorFrame_, &framesOn) || speaker < 0 || speaker >= n ||
        framesOn < 0 || framesOn >= tentativeFrameCountUnlocked()) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return tentativePredictions_[static_cast<std::size_t>(framesOn * n + speaker)];
}

// Drops the oldest values beyond the limit. Both sizes are multiples of the speaker count, so
// whole frames go: with a limit of 10 frames and 4 speakers, 52 values lose their first 12, which
// is 3 frames. The cursor stays put.
void DiarizerTimeline::trimFinalizedPredictions() {
    if (!config_.maxStoredFrames) return;
    const auto kept = *config_.maxStoredFrames * config_.numSpeakers;
    const auto excess = static_cast<std::int64_t>(finalizedPredictions_.size()) - kept;
    if (excess > 0) finalizedPredictions_.erase(finalizedPredictions_.begin(), finalizedPredictions_.begin() + excess);
}

void DiarizerTimeline::validatePredictionCounts(std::span<const float> finalized,
                                                std::span<const float> tentative) const {
    const auto n = config_.numSpeakers;
    const auto finalizedCount = static_cast<std::int64_t>(finalized.size());
    const auto tentativeCount = static_cast<std::int64_t>(tentative.size());
    // Every count is a multiple of -1, so there is nothing to reject.
    if (n == -1) return;
    // Zero needs its own branch because the remainder below would divide by zero; only empty input
    // fits zero speakers.
    if (n == 0) {
        if (finalizedCount != 0) throw DiarizerTimelineError::misalignedFinalizedPredictions(finalizedCount, n);
        if (tentativeCount != 0) throw DiarizerTimelineError::misalignedTentativePredictions(tentativeCount, n);
        return;
    }
    if (finalizedCount % n != 0) throw DiarizerTimelineError::misalignedFinalizedPredictions(finalizedCount, n);
    if (tentativeCount % n != 0) throw DiarizerTimelineError::misalignedTentativePredictions(tentativeCount, n);
}

}  // namespace ombrisonic
