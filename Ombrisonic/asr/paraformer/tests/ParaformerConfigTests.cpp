/*
 * Checks bucket choice, integrate-and-fire and id decoding with small hand-made inputs, without
 * loading a model. The tables hold the edges of each rule, such as a count just over a bucket or a
 * sum that only the tail completes.
 */
#include "ombrisonic/asr/paraformer/ParaformerConfig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace paraformer_config_tests {

namespace Cif = ombrisonic::ParaformerCif;
using Frames = std::vector<std::vector<float>>;

TEST(ParaformerConfig, BucketsAreTheFirstLargeEnough) {
    // Both sides of several bucket edges, plus 0 and a count above the largest bucket, which falls
    // back to 1800.
    const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 128},    {128, 128},   {129, 256},   {512, 512},
                                                           {513, 1024}, {1024, 1024}, {1025, 1800}, {5000, 1800}};
    for (const auto& [frames, bucket] : cases)
        EXPECT_EQ(ombrisonic::ParaformerConfig::pickEncoderBucket(frames), bucket) << frames;
}

TEST(ParaformerCif, FiresFollowTheAccumulatedWeight) {
    struct Case {
        std::vector<float> weights;
        std::vector<std::int64_t> positions;
    };
    // {0.3, 0.3} reaches 0.6 and needs the tail, hence position 2 with only two frames. {0.2, 0.2}
    // stays short even with it. {2.5, 0} fires on both frames, because one frame fires once and
    // the surplus moves on.
    const Case cases[] = {
        {{0.5f, 0.5f}, {1}},
        {{0.3f, 0.3f}, {2}},
        {{0.2f, 0.2f}, {}},
        {{2.5f, 0.0f}, {0, 1}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        Frames frames(c.weights.size(), std::vector<float>{1.0f, 2.0f});
        const auto fired = Cif::integrateAndFire(frames, c.weights);
        EXPECT_EQ(fired.positions, c.positions);
        EXPECT_EQ(fired.embeddings.size(), c.positions.size());
    }
}

TEST(ParaformerCif, EmbeddingsSplitAFrameAtTheFire) {
    // 0.6 of frame a, then 0.4 of b fires; the other 0.6 of b starts the next, which the tail ends.
    const Frames frames{{1.0f, 0.0f}, {0.0f, 1.0f}};
    const auto fired = Cif::integrateAndFire(frames, {0.6f, 1.0f});
    ASSERT_EQ(fired.positions, (std::vector<std::int64_t>{1, 2}));
    EXPECT_NEAR(fired.embeddings[0][0], 0.6f, 1e-6f);
    EXPECT_NEAR(fired.embeddings[0][1], 0.4f, 1e-6f);
    // Frame a must leave no trace here, which shows that the sum is cleared after a fire.
    EXPECT_NEAR(fired.embeddings[1][0], 0.0f, 1e-6f);
    EXPECT_NEAR(fired.embeddings[1][1], 0.6f, 1e-6f);
    // With no frames the tail alone never fires and the width defaults to 512.
    EXPECT_TRUE(Cif::integrateAndFire({}, {}).embeddings.empty());
}

TEST(ParaformerCif, TextDropsSpecialAndUnknownIds) {
    const std::map<std::int64_t, std::string> vocabulary{{0, "<blank>"}, {1, "<s>"},        {2, "</s>"},
                                                         {3, "你"},      {4, "好"},          {5, "\u2581hello"},
                                                         {6, "\u2581world"}, {7, "\u3000x\t"}};
    struct Case {
        std::vector<std::int32_t> ids;
        std::string text;
    };
    // The special ids have vocabulary entries yet must not appear, and 99 has none. The leading
    // mark of "hello" turns into a space that is trimmed; the one before "world" stays. Id 7 shows
    // that the wide space U+3000 is trimmed like a tab.
    const Case cases[] = {
        {{0, 3, 1, 4, 2, 99}, "你好"},
        {{5, 6}, "hello world"},
        {{7}, "x"},
        {{0, 1, 2}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Cif::decodeIds(c.ids, vocabulary), c.text);
    EXPECT_EQ(Cif::decodeIds({3, 4}, {}), "");
}

}  // namespace paraformer_config_tests
