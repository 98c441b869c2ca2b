/*
 * Checks the value types behind a diarization timeline: the configuration with its conversion
 * between seconds and frames, chunk probabilities, segments, and the speakers that hold them.
 * Durations are stored as whole frames, so many expected values depend on rounding. Speakers keep
 * finalized and tentative segments apart, and the last test walks one speaker through changes in
 * which each step builds on the one before.
 */
#include "ombrisonic/diarization/DiarizerTimelineRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using ombrisonic::DiarizerActivityType;
using ombrisonic::DiarizerChunkResult;
using ombrisonic::DiarizerSegment;
using ombrisonic::DiarizerSpeaker;
using ombrisonic::DiarizerTimelineConfig;

TEST(DiarizerTimelineConfig, AbsentValuesFallBackAndSecondsRoundHalvesAway) {
    const DiarizerTimelineConfig frames(std::nullopt, std::nullopt, 0.5F, 0.5F, 0, 0, 0, 0,
                                        DiarizerActivityType::sigmoids, std::nullopt, true);
    EXPECT_EQ(frames.numSpeakers, 1);
    EXPECT_FLOAT_EQ(frames.frameDurationSeconds, 0.08F);

    const auto seconds = DiarizerTimelineConfig::inSeconds(2, 0.08F, 0.5F, 0.5F, 0.25F, 0.2F, 0.0F, 0.0F,
                                                           DiarizerActivityType::sigmoids, std::nullopt, true);
    EXPECT_EQ(seconds.onsetPadFrames, 3);   // 3.125
    EXPECT_EQ(seconds.offsetPadFrames, 3);  // 2.5 rounds away from zero

    auto config = DiarizerTimelineConfig::defaultConfig(2, 0.08F);
    config.setOnsetPadSeconds(0.12F);
    EXPECT_EQ(config.onsetPadFrames, 2);
    // Reading back gives the rounded value, not the one that was set: 0.12 / 0.08 = 1.5 becomes 2
    // frames, or 0.16 s.
    EXPECT_NEAR(config.onsetPadSeconds(), 0.16F, 1e-6);
    // Negative halves also round away from zero: -2.5 becomes -3.
    EXPECT_EQ(ombrisonic::framesFromSeconds(-0.2F, 0.08F), -3);
}

TEST(DiarizerTimelineConfig, SortformerDefault) {
    const auto& config = DiarizerTimelineConfig::sortformerDefault();
    EXPECT_EQ(config.numSpeakers, 4);
    EXPECT_FLOAT_EQ(config.frameDurationSeconds, 0.08F);
    EXPECT_FLOAT_EQ(config.onsetThreshold, 0.5F);
    EXPECT_FLOAT_EQ(config.offsetThreshold, 0.5F);
    EXPECT_EQ(config.onsetPadFrames + config.offsetPadFrames + config.minFramesOn + config.minFramesOff, 0);
    // No value means no limit on stored frames.
    EXPECT_FALSE(config.maxStoredFrames.has_value());
    EXPECT_EQ(config.activityType, DiarizerActivityType::sigmoids);
    EXPECT_TRUE(config.storeSegments);
}

TEST(DiarizerTimelineConfig, RefusesWhatTheTimelineCannotUse) {
    const auto make = [](std::int64_t speakers, std::optional<std::int64_t> maxStored) {
        return DiarizerTimelineConfig(speakers, 0.08F, 0.5F, 0.5F, 0, 0, 0, 0, DiarizerActivityType::sigmoids,
                                      maxStored, true);
    };
    EXPECT_THROW(make(0, std::nullopt), std::invalid_argument);
    EXPECT_THROW(make(2, -1), std::invalid_argument);
    // A limit of zero stored frames is valid; only negative limits are refused.
    EXPECT_NO_THROW(make(2, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(DiarizerTimelineConfig::inSeconds(1, 0.08F, 0.5F, 0.5F, nan, 0, 0, 0, DiarizerActivityType::sigmoids,
                                                   std::nullopt, true),
                 std::invalid_argument);
    auto config = DiarizerTimelineConfig::defaultConfig(1, 0.08F);
    // 1e30 s would need more frames than a 64-bit integer can hold.
    EXPECT_THROW(config.setMinDurationOn(1e30F), std::invalid_argument);
    EXPECT_THROW(config.setMinDurationOff(std::numeric_limits<float>::infinity()), std::invalid_argument);
    // A refused setter leaves the earlier frame count untouched.
    EXPECT_EQ(config.minFramesOn, 0);
}

TEST(DiarizerChunkResult, ProbabilityOutsideTheChunkIsZero) {
    // Values are laid out frame by frame with one entry per speaker. For two speakers, speaker 1
    // in frame 2 is entry 2 × 2 + 1 = 5, which is 0.6.
    const DiarizerChunkResult chunk(100, {0.1F, 0.2F, 0.3F, 0.4F, 0.5F, 0.6F}, 3, {0.7F, 0.8F}, 1);
    EXPECT_EQ(chunk.tentativeStartFrame(), 103);
    EXPECT_FLOAT_EQ(chunk.probability(1, 2, 2), 0.6F);
    EXPECT_EQ(chunk.probability(0, 3, 2), 0.0F);
    EXPECT_EQ(chunk.probability(-1, 0, 2), 0.0F);
    // Speaker 2 does not exist, yet the plain index 0 × 2 + 2 would land on 0.3 from the next
    // frame. The speaker needs its own range check besides the array bound.
    EXPECT_EQ(chunk.probability(2, 0, 2), 0.0F);
    EXPECT_FLOAT_EQ(chunk.tentativeProbability(1, 0, 2), 0.8F);
    EXPECT_EQ(chunk.tentativeProbability(0, 1, 2), 0.0F);
    // Counts that claim more than the arrays hold answer 0.
    const DiarizerChunkResult liar(0, {0.5F}, 5, {}, 0);
    EXPECT_EQ(liar.probability(0, 4, 1), 0.0F);
}

TEST(DiarizerSegment, OverlapAbsorbOrderAndLabels) {
    DiarizerSegment a(0, 10, 20, true, 0.08F, 0.9F);
    const DiarizerSegment b(0, 20, 30, true, 0.08F, 0.6F);
    const DiarizerSegment c(0, 21, 30, true, 0.08F);
    // Segments that only touch count as overlapping: a ends at 20, where b starts. A gap of one
    // frame is enough to separate them.
    EXPECT_TRUE(a.overlaps(b));
    EXPECT_FALSE(a.overlaps(c));
    a.absorb(b);
    EXPECT_EQ(a.startFrame, 10);
    EXPECT_EQ(a.endFrame, 30);
    // Ten frames at 0.9 and ten at 0.6 average to 0.75.
    EXPECT_NEAR(a.activity, 0.75F, 1e-6);

    DiarizerSegment zero(1, 5, 5, false, 0.08F, 0.4F);
    zero.absorb(DiarizerSegment(1, 5, 5, false, 0.08F, 0.8F));
    // Two segments without frames have nothing to average over, so the activity becomes 0 and no
    // division by zero occurs.
    EXPECT_EQ(zero.activity, 0.0F);

    const DiarizerSegment same(0, 10, 30, false, 0.08F, 0.1F);
    // Equality looks at speaker and frame range; the finalized flag, activity and id all differ
    // here.
    EXPECT_EQ(a, same);
    EXPECT_NE(a.id, same.id);
    std::vector<DiarizerSegment> list{DiarizerSegment(2, 5, 9, true, 0.08F), DiarizerSegment(1, 5, 9, true, 0.08F),
                                      DiarizerSegment(0, 5, 7, true, 0.08F), DiarizerSegment(0, 1, 9, true, 0.08F)};
    // The order is by start frame, then end frame, then speaker index, so each of the four entries
    // is placed by a different step of the comparison.
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list[0].startFrame, 1);
    EXPECT_EQ(list[1].endFrame, 7);
    EXPECT_EQ(list[2].speakerIndex, 1);
    EXPECT_EQ(list[3].speakerIndex, 2);

    EXPECT_EQ(DiarizerSegment(2, 0, 1, true, 0.08F).speakerLabel(), "Speaker 2");
    const auto timed = DiarizerSegment::inSeconds(0, 0.2F, 0.4F, false, 0.08F);
    // 0.2 / 0.08 = 2.5 rounds up to 3, so the duration is 2 frames, or 0.16 s, and not the 0.2 s
    // asked for.
    EXPECT_EQ(timed.startFrame, 3);
    EXPECT_EQ(timed.endFrame, 5);
    EXPECT_NEAR(timed.duration(), 0.16F, 1e-6);
}

TEST(DiarizerSpeaker, ListsPopsAndSnapshots) {
    auto speaker = DiarizerSpeaker::make(0);
    EXPECT_EQ(speaker->description(), "Speaker 0");
    // The finalized flag of a segment decides which of the two lists it joins.
    speaker->append(DiarizerSegment(0, 0, 4, true, 0.5F));
    speaker->append(DiarizerSegment(0, 6, 8, true, 0.5F));
    EXPECT_EQ(speaker->popLast()->startFrame, 6);  // no tentative: the later finalized one

    speaker->append(DiarizerSegment(0, 10, 13, false, 0.5F));
    EXPECT_EQ(speaker->segmentCount(), 2);
    // Counts both lists: 4 finalized frames and 3 tentative ones. At 0.5 s per frame that is 3.5
    // s.
    EXPECT_EQ(speaker->numSpeechFrames(), 7);
    EXPECT_FLOAT_EQ(speaker->speechDuration(), 3.5F);
    EXPECT_FLOAT_EQ(speaker->tentativeSpeechDuration(), 1.5F);
    EXPECT_EQ(speaker->lastSegment()->startFrame, 10);

    // A refused or throwing predicate removes nothing.
    EXPECT_FALSE(speaker->popLastIf([](const DiarizerSegment& s) { return s.startFrame > 20; }));
    EXPECT_THROW(speaker->popLastIf([](const DiarizerSegment&) -> bool { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_EQ(speaker->segmentCount(), 2);
    EXPECT_EQ(speaker->popLastIf([](const DiarizerSegment& s) { return s.startFrame >= 10; })->startFrame, 10);

    speaker->rename("Ada");
    const auto snapshot = speaker->takeSnapshot();
    speaker->append(DiarizerSegment(0, 20, 30, false, 0.5F));
    speaker->finalize();
    EXPECT_EQ(speaker->tentativeSegmentCount(), 0);
    // Finalizing moves the segment to the finalized list but leaves its own flag as it was, so the
    // list and not the flag tells its state.
    EXPECT_FALSE(speaker->finalizedSegments().back().isFinalized);
    speaker->rename("Bea");
    // True keeps the current name and restores only the segments; false brings back the name from
    // the snapshot as well.
    speaker->rollback(snapshot, true);
    EXPECT_EQ(speaker->name(), "Bea");
    EXPECT_EQ(speaker->finalizedSegmentCount(), 1);
    speaker->rollback(snapshot, false);
    EXPECT_EQ(speaker->description(), "Ada");

    const DiarizerSpeaker copy(snapshot);
    // A speaker built from a snapshot takes over its segments but gets an id of its own.
    EXPECT_NE(copy.id(), speaker->id());
    EXPECT_EQ(copy.finalizedSegmentCount(), 1);
    speaker->modifyFinalizedSegments([](auto& list) { list.clear(); });
    EXPECT_FALSE(speaker->hasSegments());
}

}  // namespace
