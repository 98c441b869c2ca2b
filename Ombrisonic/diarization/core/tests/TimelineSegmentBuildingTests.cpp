/*
 * Feeds frame probabilities to a DiarizerTimeline and checks the segments it reports as finalized
 * and as tentative. A table of single-block cases pins down thresholds, padding, gap joining and
 * minimum lengths, each on a fresh timeline with one speaker slot. Separate tests then cover
 * repeated calls, logit activity, unstored segments and negative starts. The last test compares a
 * stream fed in random pieces with the same stream fed at once, which ties the state carried
 * between calls to the one-block result.
 */
#include "ombrisonic/diarization/DiarizerTimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

namespace {

using ombrisonic::DiarizerActivityType;
using ombrisonic::DiarizerSegment;
using ombrisonic::DiarizerTimeline;
using ombrisonic::DiarizerTimelineConfig;

// (start, end, finalized, activity)
using Span = std::tuple<std::int64_t, std::int64_t, bool, float>;

// The speaker index is left out, so comparisons built on this do not check the slot.
std::vector<Span> spansOf(const std::vector<DiarizerSegment>& segments) {
    std::vector<Span> spans;
    for (const auto& s : segments) spans.emplace_back(s.startFrame, s.endFrame, s.isFinalized, s.activity);
    return spans;
}

void expectSpans(const std::vector<DiarizerSegment>& segments, const std::vector<Span>& expected) {
    const auto got = spansOf(segments);
    // A failed ASSERT returns from this helper alone, which keeps the loop from indexing past the
    // shorter list; the calling test carries on.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(std::get<0>(got[i]), std::get<0>(expected[i])) << i;
        EXPECT_EQ(std::get<1>(got[i]), std::get<1>(expected[i])) << i;
        EXPECT_EQ(std::get<2>(got[i]), std::get<2>(expected[i])) << i;
        // Activity is an average of floats, so it is compared with a tolerance while the frame
        // numbers must match exactly.
        EXPECT_NEAR(std::get<3>(got[i]), std::get<3>(expected[i]), 1e-5) << i;
    }
}

// Uses the same pad on both sides of a region. With a single slot, each float in a prediction list
// is one frame, so list positions read directly as frame numbers.
DiarizerTimelineConfig oneSlot(std::int64_t pad, std::int64_t minOn, std::int64_t minOff, float onset = 0.5F,
                               float offset = 0.5F) {
    return DiarizerTimelineConfig(1, 0.08F, onset, offset, pad, pad, minOn, minOff, DiarizerActivityType::sigmoids,
                                  std::nullopt, true);
}

struct BlockCase {
    // Becomes part of the generated test name, so it must be unique and free of spaces and
    // punctuation.
    const char* name;
    DiarizerTimelineConfig config;
    std::vector<float> finalized;
    // Frames that follow directly after the finalized ones: with six finalized frames, the first
    // value here is frame 6.
    std::vector<float> tentative;
    std::vector<Span> finalizedSegments;
    std::vector<Span> tentativeSegments;
};

class SegmentBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(SegmentBlocks, EmitTheExpectedSegments) {
    const auto& c = GetParam();
    DiarizerTimeline timeline(c.config);
    // Both lists go in with one call, so the tentative part sees whatever segment the finalized
    // part left pending.
    const auto update = timeline.addPredictions(c.finalized, c.tentative);
    expectSpans(update.finalizedSegments, c.finalizedSegments);
    expectSpans(update.tentativeSegments, c.tentativeSegments);
}

// Ends are exclusive, and activity averages the speech frames without the gap. In JoinedAcrossGap,
// frames 1-2 and 5-7 are speech; the 2-frame gap equals the minimum and is joined, giving 1 to 8
// with 3.05 / 5 = 0.61. In PaddedPendingThenOpenRegion, speech at 1-2 is padded to 0-4, and speech
// at 7-9 to 6-11. In TentativeJoinsPending, the gap of frames 2-4 is as long as the limit of 3, so
// the result runs from 0 to 6.
INSTANTIATE_TEST_SUITE_P(
    Examples, SegmentBlocks,
    ::testing::Values(
        // A short gap joins two regions; the segment is final once past the horizon.
        BlockCase{"JoinedAcrossGap",
                  oneSlot(0, 2, 2, 0.5F, 0.3F),
                  {0.1F, 0.8F, 0.6F, 0.2F, 0.1F, 0.9F, 0.4F, 0.35F, 0.1F, 0.1F, 0.1F, 0.1F},
                  {},
                  {{1, 8, true, 0.61F}},
                  {}},
        // Pads keep the pending segment open at the horizon; the tentative onset emits it.
        BlockCase{"PaddedPendingThenOpenRegion",
                  oneSlot(1, 2, 0),
                  {0.1F, 0.9F, 0.9F, 0.1F, 0.1F, 0.1F},
                  {0.1F, 0.8F, 0.7F, 0.6F},
                  {},
                  {{0, 4, false, 0.9F}, {6, 11, false, 0.7F}}},
        // An open region too short at the flush end is not emitted.
        BlockCase{"ShortOpenRegionNotFlushed",
                  oneSlot(1, 2, 0),
                  {0.1F, 0.9F, 0.9F, 0.1F, 0.1F, 0.1F},
                  {0.1F, 0.1F, 0.1F, 0.9F},
                  {},
                  {{0, 4, false, 0.9F}}},
        // A tentative region joins the pending one and is flushed as one segment.
        BlockCase{"TentativeJoinsPending",
                  oneSlot(0, 1, 3),
                  {0.9F, 0.9F, 0.1F, 0.1F},
                  {0.1F, 0.9F},
                  {},
                  {{0, 6, false, 0.9F}}},
        // A region shorter than the minimum that joined a pending segment leaves it unchanged.
        BlockCase{"ShortJoinedRegionDropped",
                  oneSlot(0, 2, 3),
                  {0.9F, 0.9F, 0.1F, 0.9F, 0.1F, 0.1F, 0.1F, 0.1F, 0.1F, 0.1F},
                  {},
                  {{0, 2, true, 0.9F}},
                  {}},
        // A short region alone leaves nothing.
        BlockCase{"ShortRegionAlone", oneSlot(0, 2, 0), {0.1F, 0.9F, 0.1F, 0.1F}, {}, {}, {}},
        // Equal to onset never opens; equal to offset keeps open; NaN closes.
        BlockCase{"ThresholdEqualities",
                  oneSlot(0, 0, 0),
                  {0.5F, 0.6F, 0.5F, std::numeric_limits<float>::quiet_NaN(), 0.5F, 0.1F},
                  {},
                  {{1, 3, true, 0.55F}},
                  {}},
        // An empty tentative block still flushes, with the block end at the cursor.
        BlockCase{"EmptyTentativeFlushes", oneSlot(0, 0, 0), {0.9F, 0.9F}, {}, {}, {{0, 2, false, 0.9F}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(TimelineSegmentBuilding, EmptyFinalizedBlockDoesNotFinalizeThePendingSegment) {
    DiarizerTimeline timeline(oneSlot(1, 2, 0));
    // Speech at frames 1-2 with a pad of 1 leaves 0 to 4 pending, because six frames are not
    // enough to settle it.
    timeline.addPredictions(std::vector<float>{0.1F, 0.9F, 0.9F, 0.1F, 0.1F, 0.1F}, {});
    // No new frame arrives, so the horizon does not move: the same segment must be reported again
    // as tentative, not promoted.
    const auto update = timeline.addPredictions({}, {});
    EXPECT_TRUE(update.finalizedSegments.empty());
    expectSpans(update.tentativeSegments, {{0, 4, false, 0.9F}});
}

TEST(TimelineSegmentBuilding, LogitsClampOneBeforeTheLogOdds) {
    auto config = oneSlot(0, 0, 0);
    config.activityType = DiarizerActivityType::logits;
    DiarizerTimeline timeline(config);
    // Probability 1 opens a region and 0 closes it, leaving one segment of a single frame whose
    // activity is exactly the clamped log-odds.
    const auto update = timeline.addPredictions(std::vector<float>{1.0F, 0.0F}, {});
    ASSERT_EQ(update.finalizedSegments.size(), 1U);
    // 0.999999 is not exact in float: about 13.80, not 13.8155.
    EXPECT_NEAR(update.finalizedSegments[0].activity, 13.80F, 0.005F);
    // The low end is tested directly, since a frame at 0 cannot open a segment. The lower clamp
    // suffers far less from float rounding, so the value stays close to the exact -13.8155.
    EXPECT_NEAR(ombrisonic::evaluateActivity(DiarizerActivityType::logits, 0.0F), -13.8155F, 0.01F);
}

TEST(TimelineSegmentBuilding, WithoutStoringSegmentsNoSpeakerIsMade) {
    auto config = oneSlot(0, 0, 0);
    // The update still reports the segment to the caller; what is switched off is the record kept
    // inside the timeline.
    config.storeSegments = false;
    DiarizerTimeline timeline(config);
    const auto update = timeline.addPredictions(std::vector<float>{0.9F, 0.1F}, {});
    EXPECT_EQ(update.finalizedSegments.size(), 1U);
    EXPECT_TRUE(timeline.speakers().empty());
    EXPECT_FALSE(timeline.hasSegments());
}

TEST(TimelineSegmentBuilding, OnsetNearFrameZeroGivesANegativeStart) {
    DiarizerTimeline timeline(oneSlot(2, 0, 0));
    // Speech fills frame 0 alone, so a pad of 2 gives 0 - 2 = -2 and 1 + 2 = 3. The start is not
    // clamped to 0, so code that turns it into an index or a time must allow for that. The quiet
    // frames after it carry the horizon far enough to finalize the segment.
    const auto update = timeline.addPredictions(std::vector<float>{0.9F, 0.1F, 0.1F, 0.1F, 0.1F, 0.1F, 0.1F, 0.1F}, {});
    expectSpans(update.finalizedSegments, {{-2, 3, true, 0.9F}});
}

// Splitting the stream into blocks at random points gives the segments of one block.
TEST(TimelineSegmentBuilding, RandomBlockSplitsMatchOneBlock) {
    // The seed fixes the generator, but the distributions may give other values with another
    // standard library, so no exact segments are written down here.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(0.0F, 1.0F);
    const std::int64_t speakers = 3;
    // Values are stored frame by frame with the three speakers side by side, so speaker s at frame
    // f sits at f * 3 + s.
    std::vector<float> stream(600 * speakers);
    // Runs of speech and silence so regions, gaps and joins all occur.
    for (std::int64_t s = 0; s < speakers; ++s) {
        bool on = false;
        for (std::int64_t f = 0; f < 600; ++f) {
            // A 12% chance of switching per frame gives runs of about eight frames on average,
            // long enough to pass the minimum length of 3 and short enough to produce many gaps.
            if (value(random) < 0.12F) on = !on;
            // Speech lies in 0.5 to 1 and silence in 0 to 0.5, while the thresholds are 0.6 and
            // 0.4. Some speech frames therefore fail to open a region, and some silent ones keep
            // it open.
            stream[static_cast<std::size_t>(f * speakers + s)] = on ? 0.5F + value(random) / 2 : value(random) / 2;
        }
    }
    // The two pads differ, so swapping them in the code under test would not go unnoticed as
    // easily as with equal ones.
    const DiarizerTimelineConfig config(speakers, 0.08F, 0.6F, 0.4F, 1, 2, 3, 2, DiarizerActivityType::sigmoids,
                                        std::nullopt, true);
    // Finalizes the timeline as a side effect, so it has to run after the last block. The result
    // lists segments slot by slot, which lets both runs be compared by position.
    auto segmentsOf = [&](DiarizerTimeline& timeline) {
        timeline.finalize();
        std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t, float>> all;
        for (const auto& [slot, speaker] : timeline.speakers()) {
            for (const auto& s : speaker->finalizedSegments()) {
                EXPECT_EQ(s.speakerIndex, slot);
                all.emplace_back(slot, s.startFrame, s.endFrame, s.activity);
            }
        }
        return all;
    };
    DiarizerTimeline whole(config);
    // The whole stream goes in as tentative, so it is the finalize call in segmentsOf that turns
    // it into finished segments.
    whole.addPredictions({}, stream);
    const auto expected = segmentsOf(whole);
    // Guards against an empty comparison: two timelines that found nothing would otherwise agree.
    ASSERT_GT(expected.size(), 10U);
    for (int trial = 0; trial < 5; ++trial) {
        DiarizerTimeline split(config);
        std::size_t at = 0;
        while (at < stream.size()) {
            // Zero is a possible draw, which gives a call with no finalized frames but a fresh
            // look-ahead; the position then stays put until a later draw moves it.
            const auto frames = std::uniform_int_distribution<std::size_t>(0, 40)(random);
            // Multiplying by the speaker count keeps each cut on a frame boundary: 17 frames are
            // 51 floats.
            const auto end = std::min(stream.size(), at + frames * speakers);
            // Up to ten frames beyond the cut are sent as a preview and come again as finalized
            // input later. The results match only if each call discards the earlier preview
            // instead of adding to it.
            const auto look = std::min(stream.size(), end + 10 * speakers);
            split.addPredictions(std::span(stream).subspan(at, end - at), std::span(stream).subspan(end, look - end));
            at = end;
        }
        // The stream is used up here, so an empty call must leave the outcome unchanged.
        split.addPredictions({}, {});
        const auto got = segmentsOf(split);
        ASSERT_EQ(got.size(), expected.size()) << trial;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(std::get<0>(got[i]), std::get<0>(expected[i]));
            EXPECT_EQ(std::get<1>(got[i]), std::get<1>(expected[i]));
            EXPECT_EQ(std::get<2>(got[i]), std::get<2>(expected[i]));
            // The tolerance is looser than in expectSpans because activity sums may be grouped
            // differently when the stream is cut up.
            EXPECT_NEAR(std::get<3>(got[i]), std::get<3>(expected[i]), 1e-4);
        }
    }
}

}  // namespace
