/*
 * Checks how requested speaker counts are limited by the number of embeddings, and how rows of
 * scores are matched to columns. The matching maximises the total score with each column used
 * once, first over a whole table and then separately within each chunk.
 */
#include "ombrisonic/diarization/offline/clustering/SpeakerCountConstraints.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <limits>

using ombrisonic::SpeakerCountConstraints;

namespace {

struct ResolveCase {
    std::int64_t count;
    std::optional<std::int64_t> num, min, max;
    SpeakerCountConstraints expected;
};

const double constraintNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(SpeakerCountConstraintsTest, ResolveTable) {
    const std::optional<std::int64_t> none;
    // An exact count sets all three fields and is capped by the available count, so 12 out of 10
    // becomes 10. A maximum of 8 is capped at 5, a minimum of 0 rises to 1, and a minimum above
    // the maximum comes down to it.
    const std::vector<ResolveCase> cases = {
        {5, none, none, 8, {none, 1, 5}},
        {10, 3, none, none, {3, 3, 3}},
        {10, 12, none, none, {10, 10, 10}},
        {10, none, 4, 2, {2, 2, 2}},
        {10, none, 0, none, {none, 1, 10}},
        {7, none, none, 1, {1, 1, 1}},
    };
    dltest::LogCapture capture;
    for (const auto& item : cases) {
        EXPECT_EQ(SpeakerCountConstraints::resolve(item.count, item.num, item.min, item.max), item.expected)
            << item.count;
    }
    EXPECT_TRUE(capture.contains("minSpeakers (4) > maxSpeakers (2); clamping minSpeakers to 2"));
    EXPECT_TRUE(capture.contains("Resolved constraints: numSpeakers=nil, min=1, max=5"));
}

TEST(SpeakerCountConstraintsTest, IntegerCostAssignmentTable) {
    // In the first case row 0 gives up its best column, because 0.8 + 0.85 beats 0.9 + 0.1. A row
    // left without a column gets -1, equal scores keep the order, and NaN or huge values must
    // still give a valid matching.
    const std::vector<std::pair<std::vector<std::vector<double>>, std::vector<std::int64_t>>> cases = {
        {{{0.9, 0.8}, {0.85, 0.1}}, {1, 0}},
        {{{0.9, 0.2}, {0.8, 0.3}, {0.7, 0.1}}, {0, 1, -1}},
        {{{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}}, {0, 1, 2}},
        {{{constraintNaN, constraintNaN}, {constraintNaN, constraintNaN}}, {0, 1}},
        {{{0.1, constraintNaN}, {0.2, 0.0}}, {0, 1}},
        {{{1e300, -1e300}, {-1e300, 1e300}}, {0, 1}},
        {{{}, {}}, {-1, -1}},
        {{}, {}},
    };
    for (const auto& [scores, expected] : cases) EXPECT_EQ(ombrisonic::integerCostAssignment(scores), expected);
}

TEST(SpeakerCountConstraintsTest, WithinChunks) {
    const std::vector<std::vector<double>> scores = {{0.9, 0.2}, {0.8, 0.3}, {0.7, 0.1}, {0.1, 0.9}};
    const std::vector<std::int64_t> chunks = {0, 0, 0, 1};
    // Chunk 0 has three rows for two columns, so its weakest row gets -2, a different marker from
    // the -1 above. Row 3 may take column 1 again because it belongs to another chunk.
    EXPECT_EQ(ombrisonic::assignWithinChunks(scores, chunks), (std::vector<std::int64_t>{0, 1, -2, 1}));
}
