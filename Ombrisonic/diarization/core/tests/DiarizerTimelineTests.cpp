/*
 * Drives a DiarizerTimeline through its public calls and checks the frame counts, stored
 * probabilities, speaker slots and segments that result. Predictions go in as flat float lists,
 * finalized ones first and tentative ones second, and the timeline turns runs of high values into
 * segments held by the speaker in each slot. The frame counter, the stored predictions and the
 * speakers are the shared state, so most cases add chunks in a fixed order and then inspect all
 * three. The last case reads that state from several threads while one thread writes.
 */
#include "ombrisonic/diarization/DiarizerTimeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using ombrisonic::DiarizerActivityType;
using ombrisonic::DiarizerChunkResult;
using ombrisonic::DiarizerSpeaker;
using ombrisonic::DiarizerTimeline;
using ombrisonic::DiarizerTimelineConfig;
using ombrisonic::DiarizerTimelineError;

// Frames last 0.08 s and both float settings after that are 0.5, so the tests use 0.9 for speech
// and 0.1 for silence. The four zeros keep single-frame segments alive, which several cases count
// on.
DiarizerTimelineConfig slots(std::int64_t speakers, std::optional<std::int64_t> maxStored = std::nullopt) {
    return DiarizerTimelineConfig(speakers, 0.08F, 0.5F, 0.5F, 0, 0, 0, 0, DiarizerActivityType::sigmoids, maxStored,
                                  true);
}

// Values are laid out frame by frame, so speaker s of frame f sits at f * speakers + s and holds
// first + index / 1000. Each value is therefore distinct and tells a lookup test which cell was
// read. With first at 0 the short lists used here stay far below 0.5.
std::vector<float> frames(std::int64_t count, std::int64_t speakers, float first = 0.0F) {
    std::vector<float> values(static_cast<std::size_t>(count * speakers));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = first + static_cast<float>(i) / 1000.0F;
    return values;
}

TEST(DiarizerTimeline, AddPredictionsCountsFrames) {
    DiarizerTimeline timeline(slots(2));
    const auto update = timeline.addPredictions(frames(4, 2), frames(2, 2));
    EXPECT_EQ(update.chunkResult.startFrame, 0);
    EXPECT_EQ(update.chunkResult.finalizedFrameCount, 4);
    EXPECT_EQ(update.chunkResult.tentativeFrameCount, 2);
    EXPECT_EQ(timeline.numFinalizedFrames(), 4);
    EXPECT_EQ(timeline.numTentativeFrames(), 2);
    EXPECT_EQ(timeline.numFrames(), 6);
    // Tentative frames count towards the duration: (4 + 2) * 0.08 = 0.48.
    EXPECT_NEAR(timeline.duration(), 0.48F, 1e-6);
    // The next chunk starts at 4, not 6, because tentative frames never advance the finalized
    // position.
    EXPECT_EQ(timeline.addPredictions({}, {}).chunkResult.startFrame, 4);
}

TEST(DiarizerTimeline, MisalignedPredictionsChangeNothing) {
    DiarizerTimeline timeline(slots(2));
    timeline.addPredictions(frames(2, 2), {});
    try {
        // Both lists are misaligned for two speakers (7 and 3 values), and the error names the
        // finalized one.
        timeline.addPredictions(std::vector<float>(7, 0.9F), std::vector<float>(3, 0.9F));
        FAIL() << "no error";
    } catch (const DiarizerTimelineError& error) {
        EXPECT_EQ(error.kind(), DiarizerTimelineError::Kind::misalignedFinalizedPredictions);
        EXPECT_STREQ(error.what(), "The number of finalized predictions (7) isn't a multiple of the speaker count (2).");
    }
    // Here only the tentative list is bad. A rebuild replaces everything, so it has to validate
    // both lists before it discards the old frames; the two checks below would fail otherwise.
    EXPECT_THROW(timeline.rebuild(frames(1, 2), std::vector<float>(3, 0.9F), false, false), DiarizerTimelineError);
    EXPECT_EQ(timeline.numFrames(), 2);
    EXPECT_EQ(timeline.finalizedPredictions().size(), 4U);
    EXPECT_THROW(DiarizerTimeline(std::vector<float>(3, 0.9F), slots(2), true), DiarizerTimelineError);
    EXPECT_THROW(DiarizerTimeline(slots(2, -1)), std::invalid_argument);
}

TEST(DiarizerTimeline, StoredFramesAreTrimmedAndLookedUpAbsolutely) {
    DiarizerTimeline timeline(slots(2, 10));
    // Fifteen frames against a limit of 10 drop frames 0 to 4, leaving 10 * 2 = 20 values. The
    // frame counter still says 15, since it counts what arrived and not what is kept.
    timeline.addPredictions(frames(15, 2), frames(1, 2, 0.5F));
    EXPECT_EQ(timeline.finalizedPredictions().size(), 20U);
    EXPECT_EQ(timeline.numFinalizedFrames(), 15);
    EXPECT_TRUE(std::isnan(timeline.probability(0, 4)));
    // Lookups use absolute frame numbers even after trimming: frame 5 is the oldest one kept, and
    // 5 * 2 + 1 = 11 gives 0.011.
    EXPECT_FLOAT_EQ(timeline.probability(1, 5), 0.011F);
    // Frame 15 exists, but only as a tentative frame, so the finalized lookup gives NaN.
    EXPECT_TRUE(std::isnan(timeline.probability(0, 15)));
    EXPECT_TRUE(std::isnan(timeline.probability(2, 10)));
    // The extreme index checks that the range test copes with a value from which nothing can be
    // subtracted without overflow.
    EXPECT_TRUE(std::isnan(timeline.probability(0, std::numeric_limits<std::int64_t>::min())));
    EXPECT_FLOAT_EQ(timeline.tentativeProbability(1, 15), 0.501F);
    EXPECT_TRUE(std::isnan(timeline.tentativeProbability(0, 16)));

    // A limit of zero keeps no predictions, yet segments are still detected from the values as
    // they pass through.
    DiarizerTimeline none(slots(1, 0));
    none.addPredictions(std::vector<float>{0.9F, 0.9F, 0.1F}, {});
    EXPECT_TRUE(none.finalizedPredictions().empty());
    EXPECT_TRUE(none.hasSegments());
}

TEST(DiarizerTimeline, FinalizeMovesTentativeFramesAndSegments) {
    DiarizerTimeline timeline(slots(1));
    timeline.addPredictions(std::vector<float>{0.1F, 0.1F}, std::vector<float>{0.9F, 0.9F});
    ASSERT_EQ(timeline.speakers().at(0)->tentativeSegmentCount(), 1);
    timeline.finalize();
    EXPECT_EQ(timeline.numTentativeFrames(), 0);
    EXPECT_EQ(timeline.numFinalizedFrames(), 4);
    EXPECT_EQ(timeline.finalizedPredictions().size(), 4U);
    const auto segments = timeline.speakers().at(0)->finalizedSegments();
    ASSERT_EQ(segments.size(), 1U);
    // The moved segment keeps isFinalized false although it now sits in the finalized list, so the
    // flag can't be used to tell which list a segment is in.
    EXPECT_FALSE(segments[0].isFinalized);
}

TEST(DiarizerTimeline, SpeakerSlots) {
    DiarizerTimeline timeline(slots(3));
    ASSERT_TRUE(timeline.upsertSpeaker(std::string("A"), 0));
    ASSERT_TRUE(timeline.upsertSpeaker(std::string("C"), 2));
    // Without an index the speaker takes a free slot, here 1 between the two taken ones. Once all
    // three are full the same call returns nothing.
    const auto middle = timeline.upsertSpeaker(std::string("B"), std::nullopt);
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->index(), 1);
    EXPECT_FALSE(timeline.upsertSpeaker(std::string("D"), std::nullopt));
    EXPECT_FALSE(timeline.upsertSpeaker(std::string("D"), 3));
    // A name for an occupied slot renames the speaker already there and returns the same object,
    // so pointers held by callers stay valid.
    EXPECT_EQ(timeline.upsertSpeaker(std::string("Bee"), 1), middle);
    EXPECT_EQ(middle->name(), "Bee");

    auto outsider = DiarizerSpeaker::make(9, "X");
    // Passing a speaker object replaces the occupant instead, and the object's own index is
    // rewritten from 9 to 2 to agree with its slot.
    EXPECT_EQ(timeline.upsertSpeaker(outsider, 2, false), outsider);
    EXPECT_EQ(outsider->index(), 2);
    EXPECT_EQ(timeline.removeSpeaker(2, true), outsider);
    EXPECT_FALSE(timeline.removeSpeaker(2, true));
    EXPECT_FALSE(timeline.removeSpeaker(-1, true));
}

TEST(DiarizerTimeline, UpsertWithTransferMovesTheOpenSegment) {
    DiarizerTimeline timeline(slots(1));
    timeline.addPredictions(std::vector<float>{0.9F, 0.1F, 0.1F, 0.9F}, std::vector<float>{0.9F});
    const auto first = timeline.speakers().at(0);
    ASSERT_EQ(first->segmentCount(), 2);  // [0,1) finalized, [3,5) tentative
    auto next = DiarizerSpeaker::make(0, "next");
    // The transfer flag hands over the segment still open at frame 3, while the closed one at
    // frame 0 stays with the old speaker.
    timeline.upsertSpeaker(next, 0, true);
    EXPECT_EQ(first->segmentCount(), 1);
    ASSERT_EQ(next->tentativeSegmentCount(), 1);
    EXPECT_EQ(next->tentativeSegments()[0].startFrame, 3);
    // Later segments of the slot go to the new speaker.
    timeline.addPredictions(std::vector<float>{0.1F}, {});
    EXPECT_EQ(next->finalizedSegmentCount(), 1);
    EXPECT_EQ(first->segmentCount(), 1);
}

TEST(DiarizerTimeline, SnapshotAndRollback) {
    DiarizerTimeline timeline(slots(2));
    timeline.upsertSpeaker(std::string("first"), 0);
    timeline.addPredictions(std::vector<float>{0.9F, 0.1F, 0.1F, 0.1F}, {});
    const auto snapshot = timeline.takeSnapshot();
    // Both slots are active in this chunk, so it also creates the speaker in slot 1, which the
    // snapshot doesn't have.
    timeline.addPredictions(std::vector<float>{0.9F, 0.9F, 0.1F, 0.1F}, {});
    timeline.upsertSpeaker(std::string("renamed"), 0);
    ASSERT_EQ(timeline.speakers().size(), 2U);

    // With true, the frames go back to 2 but the current speakers survive, including the new one
    // and the later name. With false, further down, the speakers return to the snapshot's as well.
    timeline.rollback(snapshot, true);
    EXPECT_EQ(timeline.speakers().size(), 2U);
    EXPECT_EQ(timeline.speakers().at(0)->name(), "renamed");
    EXPECT_EQ(timeline.numFinalizedFrames(), 2);

    timeline.addPredictions(std::vector<float>{0.9F, 0.9F, 0.1F, 0.1F}, {});
    timeline.rollback(snapshot, false);
    EXPECT_EQ(timeline.speakers().size(), 1U);
    EXPECT_EQ(timeline.speakers().at(0)->name(), "first");
    EXPECT_EQ(timeline.speakers().at(0)->finalizedSegmentCount(), 1);
    EXPECT_EQ(timeline.numFinalizedFrames(), 2);

    const DiarizerTimeline restored(snapshot, slots(2));
    // Speakers built from a snapshot get ids of their own, so ids can't be used to match them
    // across timelines.
    EXPECT_NE(restored.speakers().at(0)->id(), timeline.speakers().at(0)->id());
    auto quiet = slots(2);
    quiet.storeSegments = false;
    EXPECT_TRUE(DiarizerTimeline(DiarizerTimeline::ConfiguredSnapshot{quiet, snapshot}).speakers().empty());
}

TEST(DiarizerTimeline, ResetsAndRebuild) {
    DiarizerTimeline timeline(slots(2));
    timeline.upsertSpeaker(std::string("kept"), 1);
    timeline.addPredictions(std::vector<float>{0.9F, 0.9F, 0.1F, 0.1F}, {});
    timeline.reset(true);
    EXPECT_EQ(timeline.numFrames(), 0);
    EXPECT_EQ(timeline.speakers().at(1)->name(), "kept");
    EXPECT_FALSE(timeline.hasSegments());

    timeline.addPredictions(std::vector<float>{0.1F, 0.9F, 0.1F, 0.1F}, {});
    // The predicate has to see the speakers before their segments are cleared; run afterwards,
    // hasSegments() would be false and "kept" would be lost.
    timeline.resetKeepingSpeakersWhere([](const DiarizerSpeaker& s) { return s.name().has_value() && s.hasSegments(); });
    EXPECT_EQ(timeline.speakers().size(), 1U);
    EXPECT_FALSE(timeline.hasSegments());

    const auto update = timeline.rebuild(std::vector<float>{0.9F, 0.1F, 0.1F, 0.1F}, std::vector<float>{0.1F, 0.9F},
                                         false, true);
    EXPECT_EQ(update.finalizedSegments.size(), 1U);
    EXPECT_EQ(update.tentativeSegments.size(), 1U);
    // This rebuild also finalizes: 2 finalized frames plus 1 tentative frame give 3. The returned
    // update still lists the second segment as tentative.
    EXPECT_EQ(timeline.numFinalizedFrames(), 3);
    EXPECT_EQ(timeline.speakers().at(1)->finalizedSegmentCount(), 1);
}

TEST(DiarizerTimeline, AddChunkAdvancesByItsOwnCount) {
    DiarizerTimeline timeline(slots(1));
    // The counter moves by the chunk's stated count of 5, not by its two values, and the 50 has no
    // effect on it.
    timeline.addChunk(DiarizerChunkResult(50, {0.1F, 0.1F}, 5, {}, 0));
    EXPECT_EQ(timeline.numFinalizedFrames(), 5);
}

// Readers on other threads while chunks arrive: run under the thread sanitizer too.
TEST(DiarizerTimeline, ReadersDuringChunks) {
    // The limit of 100 frames is passed at the 13th chunk (13 * 8 = 104), so old frames are being
    // trimmed during most of the lookups.
    DiarizerTimeline timeline(slots(4, 100));
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            std::int64_t seen = 0;
            while (!done.load()) {
                for (const auto& [slot, speaker] : timeline.speakers()) {
                    seen += speaker->segmentCount() + static_cast<std::int64_t>(speaker->description().size());
                }
                seen += timeline.hasSegments() ? 1 : 0;
                (void)timeline.probability(0, timeline.numFinalizedFrames() - 1);
                (void)timeline.takeSnapshot();
            }
            EXPECT_GE(seen, 0);
        });
    }
    for (int chunk = 0; chunk < 300; ++chunk) {
        std::vector<float> values(8 * 4);
        // Each speaker is active for two frames in every five, and the pattern shifts by one frame
        // per chunk: chunk 0 has frames 0, 1, 5 and 6 active. Segments thus keep opening, closing
        // and crossing chunk borders.
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = ((i / 4 + chunk) % 5 < 2) ? 0.9F : 0.1F;
        timeline.addPredictions(values, std::vector<float>(values.begin(), values.begin() + 8));
        if (chunk % 50 == 0) timeline.upsertSpeaker(std::string("named"), 0);
    }
    // The flag must be set before the joins, because the readers loop until they see it.
    done = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(timeline.numFinalizedFrames(), 300 * 8);
}

}  // namespace
