/*
 * Checks the values a configuration derives from its frame counts, sample rate and model family,
 * and the input its constructor refuses. Window, chunk and right sizes are frame counts times
 * samples per frame, and latency is the time of chunk plus right frames.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ombrisonic/asr/unified/UnifiedConfig.h"

namespace ombrisonic {
namespace {

TEST(UnifiedConfigTest, StandardGeometries) {
    struct Row {
        std::int64_t chunk, right, latencyMs, windowSamples, chunkSamples, rightSamples;
        const char* suffix;
    };
    // The window also holds 70 left frames, which add no latency. For 7 and 1 that is 78 * 1280 =
    // 99,840 samples, while the latency is 8 frames of 80 ms, 640 ms.
    for (const Row& row : {Row{2, 2, 320, 94'720, 2'560, 2'560, "70_2_2"}, Row{7, 1, 640, 99'840, 8'960, 1'280, "70_7_1"},
                           Row{7, 7, 1120, 107'520, 8'960, 8'960, "70_7_7"},
                           Row{13, 13, 2080, 122'880, 16'640, 16'640, "70_13_13"}}) {
        SCOPED_TRACE(row.suffix);
        const auto config = UnifiedConfig::standard(row.chunk, row.right);
        EXPECT_EQ(config.latencyMs(), row.latencyMs);
        EXPECT_EQ(config.windowSamples(), row.windowSamples);
        EXPECT_EQ(config.chunkSamples(), row.chunkSamples);
        EXPECT_EQ(config.rightSamples(), row.rightSamples);
        EXPECT_EQ(config.contextSuffix(), row.suffix);
        EXPECT_EQ(config.blankIdx, 1024);
        EXPECT_EQ(config.maxSymbolsPerFrame, 10);
        EXPECT_TRUE(config.seamTimingRealignment);
    }
    EXPECT_EQ(UnifiedConfig::standard(7, 1).windowSamples() / 1280, 78);
}

TEST(UnifiedConfigTest, MissingBlankTakesTheFamilys) {
    const auto multilingual = UnifiedModelFamily::nemotronMultilingual(NemotronUnifiedLanguage::automatic);
    EXPECT_EQ(UnifiedConfig(70, 2, 2, 16000, 1280, 128, 2, 640, std::nullopt, 10, true, multilingual).blankIdx, 4095);
    EXPECT_EQ(UnifiedConfig(70, 2, 2, 16000, 1280, 128, 2, 640, std::nullopt, 10, true,
                            UnifiedModelFamily::parakeetEnglish())
                  .blankIdx,
              1024);
    // An explicit blank wins over the family's: 7 is kept although this family would supply 4095.
    EXPECT_EQ(UnifiedConfig(70, 2, 2, 16000, 1280, 128, 2, 640, 7, 10, false, multilingual).blankIdx, 7);
}

TEST(UnifiedConfigTest, LatencyTruncates) {
    // 3 frames of 1000 samples at 7 kHz: 428.57 ms.
    EXPECT_EQ(UnifiedConfig(1, 2, 1, 7000, 1000, 8, 1, 4, 0, 1, false, UnifiedModelFamily::parakeetEnglish()).latencyMs(),
              428);
}

TEST(UnifiedConfigTest, NonPositiveRateOrFrameIsRefused) {
    const auto family = UnifiedModelFamily::parakeetEnglish();
    // The rate divides in the latency, so a zero must be stopped at construction, before a getter
    // can use it.
    EXPECT_THROW(UnifiedConfig(70, 2, 2, 0, 1280, 128, 2, 640, std::nullopt, 10, true, family), std::invalid_argument);
    EXPECT_THROW(UnifiedConfig(70, 2, 2, 16000, -1, 128, 2, 640, std::nullopt, 10, true, family),
                 std::invalid_argument);
}

}  // namespace
}  // namespace ombrisonic
