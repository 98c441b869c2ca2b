/*
 * Pins how a long recording is cut into overlapping windows that start and end on whole
 * 1280-sample frames: 187 frames per window, 25 shared with the next, hence a stride of 162.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ombrisonic/asr/unified/UnifiedBatchLayout.h"

namespace ombrisonic {
namespace {

TEST(UnifiedBatchLayoutTest, FrameAlignedWindowOverlapAndStride) {
    const UnifiedBatchLayout layout{UnifiedConfig::standard(13, 13)};
    EXPECT_EQ(layout.batchWindowSamples(), 239'360);
    EXPECT_EQ(layout.overlapSamples(), 32'000);
    EXPECT_EQ(layout.strideSamples(), 207'360);
}

TEST(UnifiedBatchLayoutTest, WindowStarts) {
    const UnifiedBatchLayout layout{UnifiedConfig::standard(13, 13)};
    struct Row {
        std::int64_t samples;
        std::vector<std::int64_t> starts;
    };
    // A further window starts only when samples remain uncovered. Two windows reach 207,360 +
    // 239,360 = 446,720, the same as 207,360 * 2 + 32,000, so one more sample adds a third start.
    const std::vector<Row> rows{
        {0, {}},
        {16'000, {0}},
        {239'360, {0}},
        {239'361, {0, 207'360}},
        {240'000, {0, 207'360}},
        {207'360 * 2 + 32'000, {0, 207'360}},
        {207'360 * 2 + 32'001, {0, 207'360, 414'720}},
    };
    for (const auto& row : rows) EXPECT_EQ(layout.windowStarts(row.samples), row.starts) << row.samples;
}

}  // namespace
}  // namespace ombrisonic
