/*
 * Checks the bucket choice and the two helpers that read logits, argmaxPerFrame and
 * frameLogitRows. The logits come from a small array with padded rows, so code that ignored the
 * strides would read wrong values.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ombrisonic/asr/sensevoice/SenseVoiceConfig.h"

namespace ombrisonic {
namespace {

namespace ml = platform::ml;

// Rows sit on both sides of a limit: 128 frames still fit bucket 128, while 129 move up to 256.
// Beyond the last bucket the answer stays at 1800.
TEST(SenseVoiceConfigTest, PickBucket) {
    struct Row {
        std::int64_t frames, bucket;
    };
    for (const Row& row : {Row{1, 128}, Row{128, 128}, Row{129, 256}, Row{1024, 1024}, Row{1025, 1800},
                           Row{1800, 1800}, Row{5000, 1800}}) {
        EXPECT_EQ(SenseVoiceConfig::pickBucket(row.frames), row.bucket) << row.frames;
    }
}

// [1, 3, 4] logits, rows padded to 6 elements: frame 0 favours 2, frame 1 ties 1 and 3, frame 2 favours 0.
std::shared_ptr<ml::MultiArray> senseVoiceTestLogits(ml::DataType type) {
    // Value v of frame t lies at t * 6 + v, so frame 1 starts at element 6 and not at 4.
    auto logits = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, 3, 4}, type,
                                                   std::vector<std::int64_t>{18, 6, 1});
    const float values[3][4] = {{0.1f, 0.2f, 3.0f, -1.0f}, {0.0f, 2.5f, 1.0f, 2.5f}, {4.0f, -2.0f, 1.0f, 0.5f}};
    for (std::int64_t t = 0; t < 3; ++t) {
        for (std::int64_t v = 0; v < 4; ++v) logits->setValue({0, t, v}, values[t][v]);
    }
    return logits;
}

// Frame 1 holds 2.5 at both 1 and 3, and the lower index is expected. The frame argument limits
// how many rows are read, down to none.
TEST(SenseVoiceConfigTest, ArgmaxPerFrameReadsThroughTheFrameStride) {
    for (const ml::DataType type : {ml::DataType::float32, ml::DataType::float16}) {
        const auto logits = senseVoiceTestLogits(type);
        EXPECT_EQ(argmaxPerFrame(*logits, 3), (std::vector<std::int32_t>{2, 1, 0}));
        EXPECT_EQ(argmaxPerFrame(*logits, 1), (std::vector<std::int32_t>{2}));
        EXPECT_TRUE(argmaxPerFrame(*logits, 0).empty());
    }
}

TEST(SenseVoiceConfigTest, FrameLogitRows) {
    const auto logits = senseVoiceTestLogits(ml::DataType::float16);
    const auto rows = frameLogitRows(*logits, 4);
    ASSERT_EQ(rows.size(), 3u);
    // Exact comparison works although the data is float16, since these four values have exact
    // half-precision forms.
    EXPECT_EQ(rows[2], (std::vector<float>{4.0f, -2.0f, 1.0f, 0.5f}));
    EXPECT_EQ(frameLogitRows(*logits, 2).size(), 2u);
    EXPECT_TRUE(frameLogitRows(*logits, 0).empty());
}

}  // namespace
}  // namespace ombrisonic
