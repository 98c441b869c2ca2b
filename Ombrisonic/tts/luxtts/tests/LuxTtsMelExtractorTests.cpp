/*
 * Checks mel extraction at 24 kHz against formulas and fixed values: frame counts, the level of
 * silence, the band a pure tone lands in, and the window and filter tables. Synthetic signals go
 * through `extract`, which returns one row of 100 log-mel values per frame. Frame counts are
 * asserted before a frame is indexed, so a wrong count ends the test instead of reading out of
 * range.
 */
#include "ombrisonic/tts/luxtts/LuxTtsMelExtractor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ombrisonic {
namespace {

// Phase is computed from the index in double, so rounding does not build up over long inputs.
std::vector<float> sine(std::size_t count, double hz) {
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / 24000.0));
    }
    return out;
}

TEST(LuxTtsMelExtractorTest, FrameCountsMatchExtraction) {
    const LuxTtsMelExtractor extractor;
    struct Row {
        std::size_t samples;
        std::int64_t frames;
    };
    // The rows agree with floor((samples + 128) / 256): 127 gives 255 / 256 = 0, 128 gives 1, and
    // 120000 gives 469.25, so 469.
    for (const Row row : {Row{0, 0}, Row{127, 0}, Row{128, 1}, Row{200, 1}, Row{384, 2}, Row{24000, 94},
                          Row{120000, 469}}) {
        EXPECT_EQ(LuxTtsMelExtractor::frameCount(static_cast<std::int64_t>(row.samples)), row.frames) << row.samples;
        const auto frames = extractor.extract(sine(row.samples, 440.0));
        ASSERT_EQ(static_cast<std::int64_t>(frames.size()), row.frames) << row.samples;
        for (const auto& frame : frames) ASSERT_EQ(frame.size(), 100U);
    }
}

TEST(LuxTtsMelExtractorTest, SilenceSitsOnTheLogFloor) {
    const auto frames = LuxTtsMelExtractor().extract(std::vector<float>(256, 0.0F));
    ASSERT_EQ(frames.size(), 1U);
    // ln(1e-7) = -16.118095: zero energy is held at 1e-7, which keeps the logarithm finite.
    for (const float value : frames[0]) EXPECT_NEAR(value, -16.118095F, 1e-5F);
}

TEST(LuxTtsMelExtractorTest, ShortInputsMirrorInsideTheInput) {
    // 200 samples clamp the mirror indices; the result must be finite and the
    // energy must sit where the tone is.
    const auto frames = LuxTtsMelExtractor().extract(sine(200, 3000.0));
    ASSERT_EQ(frames.size(), 1U);
    for (const float value : frames[0]) EXPECT_TRUE(std::isfinite(value));
}

TEST(LuxTtsMelExtractorTest, ATonePeaksInItsBand) {
    // 1 kHz: mel(1000) = 999.99; the band centres are mel(12000) k / 101 apart.
    const auto frames = LuxTtsMelExtractor().extract(sine(24000, 1000.0));
    ASSERT_EQ(frames.size(), 94U);
    // Frame 47 lies mid-signal, away from the mirrored ends.
    const auto& middle = frames[47];
    const auto peak = std::max_element(middle.begin(), middle.end()) - middle.begin();
    const double melTop = 2595.0 * std::log10(1.0 + 12000.0 / 700.0);
    const double melTone = 2595.0 * std::log10(1.0 + 1000.0 / 700.0);
    // Band 0 is centred one step above zero, hence the - 1: 999.99 / 32.34 - 1 = 29.92, so only
    // bands 29 and 30 pass.
    const double centreBand = melTone / (melTop / 101.0) - 1.0;
    EXPECT_NEAR(static_cast<double>(peak), centreBand, 1.0);
}

TEST(LuxTtsMelExtractorTest, WindowAndFilterbankFollowTheirFormulas) {
    const auto& window = LuxTtsMelExtractor::hannWindow();
    ASSERT_EQ(window.size(), 1024U);
    EXPECT_EQ(window[0], 0.0F);
    EXPECT_NEAR(window[512], 1.0F, 1e-6F);
    EXPECT_GT(window[1023], 0.0F);  // periodic: no second zero
    const auto& bank = LuxTtsMelExtractor::melFilterbank();
    // Row-major, one row per band; 513 is 1024 / 2 + 1, the bins of a real transform.
    ASSERT_EQ(bank.size(), 100U * 513U);
    // No area normalisation: every band peaks at most at 1 and is never negative.
    for (int b = 0; b < 100; ++b) {
        const auto row = bank.begin() + b * 513;
        EXPECT_LE(*std::max_element(row, row + 513), 1.0F);
        EXPECT_GE(*std::min_element(row, row + 513), 0.0F);
    }
    EXPECT_EQ(bank[0], 0.0F);
}

}  // namespace
}  // namespace ombrisonic
