/*
 * Pins down the defaults of ASRConfig and TdtConfig and the limits that validated() applies. Most
 * ASRConfig tests build a config from a few fields, pass it through validated() and read the
 * returned copy. Just two fields are clamped there, the chunk concurrency and the minimum seam
 * gap; in-range values and the remaining fields must come through unchanged. The defaults are read
 * from shared objects instead.
 */
#include "ombrisonic/asr/ASRConfig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace ombrisonic {
namespace {

// Designated initializers must follow the declaration order of the fields. Fields not named here
// keep their member defaults.
ASRConfig makeConfig(std::int64_t concurrency, double minGap, std::optional<bool> melContext = std::nullopt) {
    return ASRConfig{.parallelChunkConcurrency = concurrency,
                     .melChunkContextOverride = melContext,
                     .seamGapRepairMinGapSeconds = minGap}
        .validated();
}

// Zero and negative counts are raised to 1 and there is no upper limit at 8, so callers can rely
// on at least one worker slot.
TEST(ASRConfig, ClampsParallelChunkConcurrencyToAtLeastOne) {
    const struct {
        std::int64_t given;
        std::int64_t stored;
    } cases[] = {{0, 1}, {1, 1}, {-3, 1}, {8, 8}, {2, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(makeConfig(c.given, 1.0).parallelChunkConcurrency, c.stored) << "given " << c.given;
    }
}

TEST(ASRConfig, ClampsSeamGapRepairMinGapToHalfASecond) {
    const struct {
        double given;
        double stored;
    } cases[] = {{0.2, 0.5}, {0.5, 0.5}, {2.0, 2.0}, {std::numeric_limits<double>::quiet_NaN(), 0.5}, {-1.0, 0.5}};
    for (const auto& c : cases) {
        EXPECT_EQ(makeConfig(4, c.given).seamGapRepairMinGapSeconds, c.stored) << "given " << c.given;
    }
}

// Each value differs from its default and lies within the clamped ranges, so a field that
// validated() dropped or reset would show up here. A new field needs a non-default value in this
// list too.
TEST(ASRConfig, StoresTheOtherFieldsUnchanged) {
    TdtConfig tdt;
    tdt.blankId = 1024;
    const ASRConfig config = ASRConfig{.sampleRate = 8000,
                                       .tdtConfig = tdt,
                                       .encoderHiddenSize = 512,
                                       .parallelChunkConcurrency = 3,
                                       .streamingEnabled = false,
                                       .streamingThreshold = 12345,
                                       .melChunkContextOverride = false,
                                       .dualDecodeArbitration = true,
                                       .seamGapRepair = false,
                                       .seamGapRepairMinGapSeconds = 0.75,
                                       .seamTimingRealignment = false,
                                       .resamplerQuality = AudioConverter::ResamplerQuality::fast}
                                 .validated();
    EXPECT_EQ(config.sampleRate, 8000);
    EXPECT_EQ(config.tdtConfig.blankId, 1024);
    EXPECT_EQ(config.encoderHiddenSize, 512);
    EXPECT_EQ(config.parallelChunkConcurrency, 3);
    EXPECT_FALSE(config.streamingEnabled);
    EXPECT_EQ(config.streamingThreshold, 12345);
    EXPECT_EQ(config.melChunkContextOverride, std::optional<bool>(false));
    EXPECT_TRUE(config.dualDecodeArbitration);
    EXPECT_FALSE(config.seamGapRepair);
    EXPECT_EQ(config.seamGapRepairMinGapSeconds, 0.75);
    EXPECT_FALSE(config.seamTimingRealignment);
    EXPECT_EQ(config.resamplerQuality, AudioConverter::ResamplerQuality::fast);
}

// The override has three states. An explicit false must win over the fallback of true, so testing
// just whether the optional is set would not be enough.
TEST(ASRConfig, MelChunkContextFollowsTheOverrideElseTrue) {
    const struct {
        std::optional<bool> override_;
        bool expected;
    } cases[] = {{std::nullopt, true}, {false, false}, {true, true}};
    for (const auto& c : cases) EXPECT_EQ(makeConfig(4, 1.0, c.override_).melChunkContext(), c.expected);
}

TEST(ASRConfig, DefaultHoldsTheDocumentedDefaults) {
    const ASRConfig& config = ASRConfig::defaultConfig();
    // Comparing addresses shows that each call returns the same object, not a fresh copy.
    EXPECT_EQ(&config, &ASRConfig::defaultConfig());
    EXPECT_EQ(config.sampleRate, 16000);
    EXPECT_EQ(config.tdtConfig, TdtConfig::defaultConfig());
    EXPECT_EQ(config.encoderHiddenSize, 1024);
    EXPECT_EQ(config.parallelChunkConcurrency, 4);
    EXPECT_TRUE(config.streamingEnabled);
    EXPECT_EQ(config.streamingThreshold, 480000);
    EXPECT_FALSE(config.melChunkContextOverride.has_value());
    EXPECT_TRUE(config.melChunkContext());
    EXPECT_FALSE(config.dualDecodeArbitration);
    EXPECT_TRUE(config.seamGapRepair);
    // Equal to the lower limit in validated(), so the default passes through the clamp unchanged.
    EXPECT_EQ(config.seamGapRepairMinGapSeconds, 0.5);
    EXPECT_TRUE(config.seamTimingRealignment);
    EXPECT_EQ(config.resamplerQuality, AudioConverter::ResamplerQuality::balanced);
}

TEST(TdtConfig, DefaultsAreTheDecoderSettings) {
    const TdtConfig& config = TdtConfig::defaultConfig();
    EXPECT_TRUE(config.includeTokenDuration);
    EXPECT_EQ(config.maxSymbolsPerStep, 10);
    EXPECT_EQ(config.durationBins, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(config.blankId, 8192);
    EXPECT_EQ(config.boundarySearchFrames, 20);
    // A long-audio window stops at this many tokens even when more were spoken.
    EXPECT_EQ(config.maxTokensPerChunk, 150);
    EXPECT_EQ(config.consecutiveBlankLimit, 5);
}

}  // namespace
}  // namespace ombrisonic
