/*
 * Calls buildSegments with windows small enough to work out every segment by hand. The average
 * activity of a frame over the windows covering it decides how many speakers it has, and the
 * summed weights per cluster decide which ones; runs of frames then become segments named after
 * their cluster. The cluster table maps each window's local speakers to clusters, with -2 for one
 * that has none. Later tests cover spans without any vote, which an embedding callback can
 * reassign, and the cosine match behind that.
 */
#include "ombrisonic/diarization/offline/OfflineReconstruction.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

using ombrisonic::OfflineReconstruction;
using ombrisonic::SegmentationOutput;
using ombrisonic::TimedSpeakerSegment;

namespace {

// Windows of 4 frames of 0.5 s and 2 local speakers; weights[window][frame][speaker].
SegmentationOutput reconstructionInput(std::vector<double> offsets, std::vector<float> weights) {
    SegmentationOutput output;
    // The window count follows from the offsets, so the weights must hold 4 * 2 = 8 values for
    // each offset.
    output.numChunks = static_cast<std::int64_t>(offsets.size());
    output.numFrames = 4;
    output.numSpeakers = 2;
    output.chunkOffsets = std::move(offsets);
    output.frameDuration = 0.5;
    output.speakerWeights = std::move(weights);
    return output;
}

OfflineReconstruction reconstructionWith(double minSegment) {
    OfflineReconstruction reconstruction;
    reconstruction.config.embedding.minSegmentDurationSeconds = minSegment;
    // With no gap to bridge, segments are not joined across silence, and the minimum length is the
    // one setting the tests vary.
    reconstruction.config.postProcessing.minGapDurationSeconds = 0.0;
    return reconstruction;
}

// Leaves out the embedding, which tests check on its own. Exact float comparison works because the
// times and weights used are multiples of 0.5.
struct SegmentView {
    std::string speaker;
    float start;
    float end;
    float quality;
    bool operator==(const SegmentView&) const = default;
};

std::vector<SegmentView> viewOf(const std::vector<TimedSpeakerSegment>& segments) {
    std::vector<SegmentView> out;
    for (const auto& s : segments) out.push_back({s.speakerId, s.startTimeSeconds, s.endTimeSeconds, s.qualityScore});
    return out;
}

// Lets a failed comparison print readable segments; it must stay in the namespace of SegmentView
// for GoogleTest to find it.
std::ostream& operator<<(std::ostream& os, const SegmentView& v) {
    return os << v.speaker << " [" << v.start << ", " << v.end << "] q" << v.quality;
}

// Orthogonal unit vectors: cluster 0 is named S1 and cluster 1 is S2.
const std::vector<std::vector<double>> twoCentroids = {{1, 0}, {0, 1}};

}  // namespace

TEST(OfflineReconstructionTest, HalfAnActiveFrameCountsAsNoSpeaker) {
    // Window 0 hears speaker 0 throughout; window 1 (offset 1 s) hears nobody,
    // so the shared frames average 0.5 speakers and select nothing.
    const auto input = reconstructionInput({0.0, 1.0}, {1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Frames 0 and 1 lie in window 0 alone and keep an average of 1, so the segment ends at 2 *
    // 0.5 = 1 s.
    const auto segments = reconstructionWith(0.0).buildSegments(input, {{0, 1}, {0, 1}}, twoCentroids);
    EXPECT_EQ(viewOf(segments), (std::vector<SegmentView>{{"S1", 0.0F, 1.0F, 1.0F}}));
    EXPECT_EQ(segments[0].embedding, (std::vector<float>{1, 0}));
}

TEST(OfflineReconstructionTest, OverlappingVotesAverageAndTiesGoToTheLowerCluster) {
    // Both windows hear speaker 0 in the shared frames: the average there is 1.
    const auto agree = reconstructionInput({0.0, 1.0}, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0});
    // Six frames of 0.5 s make 3 s. A quality of 1 shows that the two windows are averaged, since
    // a sum would give 2 in the shared frames.
    EXPECT_EQ(viewOf(reconstructionWith(0.0).buildSegments(agree, {{0, 1}, {0, 1}}, twoCentroids)),
              (std::vector<SegmentView>{{"S1", 0.0F, 3.0F, 1.0F}}));
    // Two half-weight speakers labelled 1 and 0: one speaker, equal sums, cluster 0.
    const auto tie = reconstructionInput({0.0}, {0.5F, 0.5F, 0.5F, 0.5F, 0.5F, 0.5F, 0.5F, 0.5F});
    // The weights add up to 0.5 + 0.5 = 1 speaker per frame. Cluster 0 wins although it belongs to
    // the second local speaker, so the order of clusters counts and not that of speakers.
    EXPECT_EQ(viewOf(reconstructionWith(0.0).buildSegments(tie, {{1, 0}}, twoCentroids)),
              (std::vector<SegmentView>{{"S1", 0.0F, 2.0F, 0.5F}}));
}

TEST(OfflineReconstructionTest, SpeakerSwitchCutsSegmentsAndShortOnesAreDropped) {
    const auto input = reconstructionInput({0.0}, {1, 0, 0, 1, 0, 1, 0, 1});
    EXPECT_EQ(viewOf(reconstructionWith(0.0).buildSegments(input, {{0, 1}}, twoCentroids)),
              (std::vector<SegmentView>{{"S1", 0.0F, 0.5F, 1.0F}, {"S2", 0.5F, 2.0F, 1.0F}}));
    // The 0.5 s segment is below the 1 s minimum and goes, the 1.5 s one stays. It is still S2, as
    // names follow clusters and not the order of the output.
    EXPECT_EQ(viewOf(reconstructionWith(1.0).buildSegments(input, {{0, 1}}, twoCentroids)),
              (std::vector<SegmentView>{{"S2", 0.5F, 2.0F, 1.0F}}));
}

TEST(OfflineReconstructionTest, NoCentroidsStillNameTheFirstSpeaker) {
    const auto input = reconstructionInput({0.0}, {1, 0, 1, 0, 1, 0, 1, 0});
    const auto segments = reconstructionWith(0.0).buildSegments(input, {{0, -2}}, {});
    ASSERT_EQ(segments.size(), 1U);
    EXPECT_EQ(segments[0].speakerId, "S1");
    // There is no centroid to take an embedding from.
    EXPECT_TRUE(segments[0].embedding.empty());
}

TEST(OfflineReconstructionTest, DegenerateInputGivesNothing) {
    auto input = reconstructionInput({0.0}, {1, 0, 1, 0, 1, 0, 1, 0});
    // Without a frame length, frames cannot be placed in time.
    input.frameDuration = 0.0;
    EXPECT_TRUE(reconstructionWith(0.0).buildSegments(input, {{0, 1}}, twoCentroids).empty());
}

TEST(OfflineReconstructionTest, ZeroVoteSpansAreReembedded) {
    // One speaker heard, but neither local speaker has a cluster.
    const auto input = reconstructionInput({0.0}, {1, 0, 1, 0, 1, 0, 1, 0});
    const std::vector<std::vector<std::int64_t>> unassigned = {{-2, -2}};
    auto reconstruction = reconstructionWith(0.0);
    // Both clusters have a sum of zero, so the tie again goes to the lower one.
    EXPECT_EQ(viewOf(reconstruction.buildSegments(input, unassigned, twoCentroids))[0].speaker, "S1");

    reconstruction.config.zeroVoteReembed.enabled = true;
    dltest::LogCapture capture;
    std::vector<std::pair<double, double>> calls;
    const auto toSecond = [&](double start, double end) -> std::optional<std::vector<float>> {
        calls.emplace_back(start, end);
        // The norm is sqrt(0.01 + 0.81) = 0.906, which gives cosines of 0.1 / 0.906 = 0.110 and
        // 0.9 / 0.906 = 0.994 with the two centroids.
        return std::vector<float>{0.1F, 0.9F};
    };
    const auto segments = reconstruction.buildSegments(input, unassigned, twoCentroids, toSecond);
    // The whole span is embedded in one call, not frame by frame.
    EXPECT_EQ(calls, (std::vector<std::pair<double, double>>{{0.0, 2.0}}));
    ASSERT_EQ(segments.size(), 1U);
    EXPECT_EQ(segments[0].speakerId, "S2");
    EXPECT_TRUE(capture.contains("Zero-vote re-embed [0.00s\u20132.00s]: assigned S2 (cosines [0.110, 0.994])"));

    const auto failing = [](double, double) -> std::optional<std::vector<float>> { return std::nullopt; };
    EXPECT_EQ(reconstruction.buildSegments(input, unassigned, twoCentroids, failing)[0].speakerId, "S1");
    EXPECT_TRUE(capture.contains(
        "Zero-vote re-embed [0.00s\u20132.00s]: embedding failed; keeping tie-break assignment"));

    // The span lasts 2 s, less than this minimum, so the callback must not run. Clearing the list
    // drops the call recorded above.
    reconstruction.config.zeroVoteReembed.minDurationSeconds = 2.5;
    calls.clear();
    reconstruction.buildSegments(input, unassigned, twoCentroids, toSecond);
    EXPECT_TRUE(calls.empty());
}

TEST(OfflineReconstructionTest, BestCentroidMatchRejectsUnusableInput) {
    // No match comes from an empty embedding, no centroids, a size that differs from theirs, or a
    // zero vector, for which a cosine is undefined.
    EXPECT_FALSE(OfflineReconstruction::bestCentroidMatch({}, twoCentroids));
    EXPECT_FALSE(OfflineReconstruction::bestCentroidMatch({1, 0}, {}));
    EXPECT_FALSE(OfflineReconstruction::bestCentroidMatch({1, 0, 0}, twoCentroids));
    EXPECT_FALSE(OfflineReconstruction::bestCentroidMatch({0, 0}, twoCentroids));
    const auto match = OfflineReconstruction::bestCentroidMatch({1, 1}, twoCentroids);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->cluster, 0);  // equal cosines: the first wins
}
