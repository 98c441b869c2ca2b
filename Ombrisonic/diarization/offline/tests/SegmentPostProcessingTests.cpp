/*
 * Checks the steps that turn raw speaker segments into the final list: merging neighbours,
 * dropping short ones, sorting, cutting overlaps and averaging embeddings per speaker. postSegment
 * builds the inputs, and postViewOf reduces results to speaker and times so that whole lists can
 * be compared.
 */
#include "ombrisonic/diarization/offline/OfflineReconstruction.h"

#include <gtest/gtest.h>

using ombrisonic::OfflineReconstruction;
using ombrisonic::TimedSpeakerSegment;

namespace {

TimedSpeakerSegment postSegment(const std::string& speaker, float start, float end, float quality = 1.0F,
                                std::vector<float> embedding = {}) {
    // The embedding comes second in the aggregate but last in the parameters, so the order here
    // matters.
    return {speaker, std::move(embedding), start, end, quality};
}

struct PostView {
    std::string speaker;
    float start;
    float end;
    // Times are compared exactly, so the expected values must be the same floats as the results.
    bool operator==(const PostView&) const = default;
};

std::vector<PostView> postViewOf(const std::vector<TimedSpeakerSegment>& segments) {
    std::vector<PostView> out;
    for (const auto& s : segments) out.push_back({s.speakerId, s.startTimeSeconds, s.endTimeSeconds});
    return out;
}

// GoogleTest finds this operator by argument lookup and uses it to print readable segments when a
// comparison fails.
std::ostream& operator<<(std::ostream& os, const PostView& v) {
    return os << v.speaker << " [" << v.start << ", " << v.end << "]";
}

}  // namespace

TEST(SegmentPostProcessingTest, MergingTable) {
    const OfflineReconstruction reconstruction;
    // The input is deliberately out of order; merging sorts it first. The gap of 0.05 s is within
    // the 0.1 s limit.
    const auto merged =
        reconstruction.mergeAdjacentSegments({postSegment("S1", 2.05F, 3, 0.2F), postSegment("S1", 0, 2, 0.8F)}, 0.1);
    ASSERT_EQ(postViewOf(merged), (std::vector<PostView>{{"S1", 0, 3}}));
    // Quality is weighted by duration, without the gap: (2 * 0.8 + 0.95 * 0.2) / 2.95 is about
    // 0.607.
    EXPECT_NEAR(merged[0].qualityScore, (2 * 0.8 + 0.95 * 0.2) / 2.95, 1e-6);

    EXPECT_EQ(postViewOf(reconstruction.mergeAdjacentSegments({postSegment("S1", 0, 2), postSegment("S2", 2.05F, 3)}, 0.1)),
              (std::vector<PostView>{{"S1", 0, 2}, {"S2", 2.05F, 3}}));
    EXPECT_EQ(postViewOf(reconstruction.mergeAdjacentSegments({postSegment("S1", 0, 2), postSegment("S1", 2.2F, 3)}, 0.1)),
              (std::vector<PostView>{{"S1", 0, 2}, {"S1", 2.2F, 3}}));
    // The second segment lies inside the first, so the merged end must stay at 2 and not move back
    // to 1.5.
    EXPECT_EQ(postViewOf(reconstruction.mergeAdjacentSegments({postSegment("S1", 0, 2), postSegment("S1", 1, 1.5F)}, 0.0)),
              (std::vector<PostView>{{"S1", 0, 2}}));
    EXPECT_TRUE(reconstruction.mergeAdjacentSegments({}, 0.1).empty());
}

TEST(SegmentPostProcessingTest, FilteringAndOrder) {
    const OfflineReconstruction reconstruction;  // minimum 1.0 s
    // A segment of exactly 1.0 s is kept and one of 0.9 s is dropped. Equal starts are ordered by
    // speaker as text, which puts S10 before S2.
    EXPECT_EQ(postViewOf(reconstruction.postProcess({postSegment("S2", 0, 1), postSegment("S1", 0, 0.9F),
                                                      postSegment("S10", 0, 1), postSegment("S3", 0, 1.5F)})),
              (std::vector<PostView>{{"S10", 0, 1}, {"S2", 0, 1}, {"S3", 0, 1.5F}}));
}

TEST(SegmentPostProcessingTest, ExclusiveSegmentsCutOverlaps) {
    OfflineReconstruction reconstruction;
    reconstruction.config.postProcessing.exclusiveSegments = true;
    const auto cut = reconstruction.postProcess({postSegment("S1", 0, 5), postSegment("S2", 4, 8, 0.8F)});
    ASSERT_EQ(postViewOf(cut), (std::vector<PostView>{{"S1", 0, 5}, {"S2", 5, 8}}));
    // Cutting S2 from 4-8 s to 5-8 s keeps 3 of its 4 seconds, and its quality shrinks in
    // proportion from 0.8 to 0.6.
    EXPECT_NEAR(cut[1].qualityScore, 0.8 * 3.0 / 4.0, 1e-6);
    // The cut leaves S2 only 0.5 s, so the minimum duration must also apply after the overlaps are
    // cut.
    EXPECT_EQ(postViewOf(reconstruction.postProcess({postSegment("S1", 0, 5), postSegment("S2", 4, 5.5F)})),
              (std::vector<PostView>{{"S1", 0, 5}}));
}

TEST(SegmentPostProcessingTest, SpeakerTableAveragesEmbeddings) {
    // Embeddings are averaged per element: S1 gets (1 + 3) / 2 = 2 and (3 + 5) / 2 = 4.
    const auto table = OfflineReconstruction::buildSpeakerDatabase(
        {postSegment("S1", 0, 1, 1, {1, 3}), postSegment("S2", 1, 2, 1, {7, 7}), postSegment("S1", 2, 3, 1, {3, 5})});
    EXPECT_EQ(table.at("S1"), (std::vector<float>{2, 4}));
    EXPECT_EQ(table.at("S2"), (std::vector<float>{7, 7}));
}
