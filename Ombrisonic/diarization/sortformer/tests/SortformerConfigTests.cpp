/*
 * Pins the numbers that the streaming and offline configs derive from their settings, along with
 * error texts and frame counts of results. The tests only build values and compare them, so no
 * model is loaded. Settings out of range are expected to be corrected when the config is built,
 * while a window size that overflows is expected to throw.
 */
#include "ombrisonic/diarization/sortformer/OfflineSortformerModels.h"
#include "ombrisonic/diarization/sortformer/SortformerConfig.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using ombrisonic::OfflineSortformerConfig;
using ombrisonic::SortformerConfig;
using ombrisonic::SortformerError;
using ombrisonic::StreamingUpdateResult;
using Precision = SortformerConfig::ModelPrecision;
using Variant = SortformerConfig::Variant;

// Fixes the settings that these tests do not vary and names no variant, so a test shows only its
// six lengths.
SortformerConfig custom(std::int64_t chunkLen, std::int64_t left, std::int64_t right, std::int64_t fifoLen,
                        std::int64_t cacheLen, std::int64_t period) {
    return {std::nullopt, Precision::fp16, chunkLen, left, right, fifoLen, cacheLen, period, 0.2F, 3, 0.25F,
            0.05F, 0.75F, 1.5F, 0.5F, false};
}

TEST(SortformerConfig, Normalisation) {
    struct Case {
        std::int64_t chunkLen, cacheLen, period;
        std::int64_t expectedChunk, expectedCache, expectedPeriod;
    };
    // A chunk is raised to at least 1, and a cache of 10 becomes 16. The period is held in a
    // range: 2 rises to the chunk length 6, and 500 falls to 46, which is the FIFO's 40 plus the
    // chunk's 6.
    const Case cases[]{
        {0, 188, 31, 1, 188, 31}, {1, 188, 31, 1, 188, 31},  {-5, 188, 31, 1, 188, 31},
        {6, 10, 31, 6, 16, 31},   {6, 188, 500, 6, 188, 46}, {6, 188, 2, 6, 188, 6},
    };
    for (const auto& c : cases) {
        const auto config = custom(c.chunkLen, 1, 7, 40, c.cacheLen, c.period);
        EXPECT_EQ(config.chunkLen, c.expectedChunk);
        EXPECT_EQ(config.spkcacheLen, c.expectedCache);
        EXPECT_EQ(config.spkcacheUpdatePeriod, c.expectedPeriod);
    }
}

TEST(SortformerConfig, PresetsAndGeometry) {
    const auto config = SortformerConfig::defaultConfig();
    EXPECT_EQ(config.modelVariant, Variant::fastV2_1);
    // A chunk of 6 with contexts of 1 and 7 makes 14 frames, and 14 × 8 = 112 mel frames; the core
    // is 6 × 8 = 48.
    EXPECT_EQ(config.chunkMelFrames(), 112);
    EXPECT_EQ(config.coreFrames(), 48);
    EXPECT_FLOAT_EQ(config.frameDurationSeconds(), 0.08F);
    EXPECT_EQ(SortformerConfig::highContextV2_1().chunkLen, 340);
    EXPECT_EQ(SortformerConfig::balancedV2().spkcacheUpdatePeriod, 144);
    EXPECT_EQ(SortformerConfig::efficientV2_1().chunkLen, 25);

    EXPECT_TRUE(config.isCompatible(SortformerConfig::fastV2_1()));
    EXPECT_FALSE(SortformerConfig::fastV2_1().isCompatible(SortformerConfig::balancedV2_1()));
    // The contexts are 2 and 6 instead of 1 and 7, but the window still has 14 frames, so the
    // model's input keeps its size.
    EXPECT_TRUE(custom(6, 2, 6, 40, 188, 31).isCompatible(SortformerConfig::fastV2_1()));
}

TEST(SortformerConfig, ErrorsAndResults) {
    EXPECT_EQ(SortformerError::invalidState("x y").errorDescription(), "Invalid state: x y");
    EXPECT_STREQ(SortformerError::notInitialized().what(),
                 "Sortformer diarizer not initialized. Call initialize() first.");
    EXPECT_EQ(SortformerError::insufficientPredsLength("3").kind(), SortformerError::Kind::insufficientPredsLength);
    const StreamingUpdateResult result{std::vector<float>(24), std::vector<float>(8), 4};
    // Values are stored per frame for 4 speakers: 24 / 4 = 6 confirmed and 8 / 4 = 2 tentative
    // frames.
    EXPECT_EQ(result.confirmedFrameCount(), 6);
    EXPECT_EQ(result.tentativeFrameCount(), 2);
}

TEST(OfflineSortformerConfig, Preset) {
    const auto config = OfflineSortformerConfig::offlineV2_1();
    EXPECT_FLOAT_EQ(config.frameDurationSeconds(), 0.08F);
    EXPECT_EQ(config.windowMelFrames(), 3072);
    EXPECT_EQ(config.overlapOutputFrames, 100);
    EXPECT_EQ(config.modelPath(), "v3/fp16/SortformerOffline_v2.1.onnx");
    auto palettized = config;
    // The precision changes only the folder and not the file name.
    palettized.precision = Precision::palettized;
    EXPECT_EQ(palettized.modelPath(), "v3/palettized/SortformerOffline_v2.1.onnx");

    OfflineSortformerConfig huge;
    // Half the largest value times 8 does not fit in 64 bits, so the multiplication has to be
    // checked before it is done.
    huge.windowOutputFrames = std::numeric_limits<std::int64_t>::max() / 2;
    EXPECT_THROW((void)huge.windowMelFrames(), SortformerError);
}

}  // namespace
