/*
 * Checks two seeded sources of normally distributed floats against known values and against the
 * generator state they leave behind. One spends two steps on every value; the other makes values
 * in pairs and hands out the spare without a step. The state checks matter because a change in the
 * number of steps would shift all later values of a seed.
 */
#include "ombrisonic/tts/frontend/SplitMix64Gaussian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ombrisonic {
namespace {

// Reference values from a numpy model of both streams.
TEST(SplitMix64CosineGaussianTest, KnownStreamsAndTheZeroSeed) {
    SplitMix64CosineGaussian seeded(42);
    const std::vector<float> expected{0.41471976f, -0.89188623f, 1.72959304f, 0.54562044f};
    for (float value : expected) EXPECT_NEAR(seeded.next(), value, 1e-6f);

    SplitMix64CosineGaussian zero(0);
    SplitMix64CosineGaussian substitute(SplitMix64CosineGaussian::zeroSeedSubstitute);
    // A zero seed must behave exactly like the named substitute, so equal output is required, not
    // just close output.
    EXPECT_EQ(zero.next(8), substitute.next(8));
    EXPECT_NEAR(SplitMix64CosineGaussian(0).next(), -0.53838283f, 1e-6f);
}

TEST(SplitMix64CosineGaussianTest, EachValueTakesTwoSteps) {
    SplitMix64CosineGaussian source(5);
    const auto before = source.state();
    EXPECT_TRUE(source.next(0).empty());
    EXPECT_EQ(source.state(), before);
    source.next(3);
    // Three values at two steps each add the constant six times, in unsigned arithmetic that may
    // wrap. Asking for zero values took no step.
    EXPECT_EQ(source.state(), before + 6 * 0x9E3779B97F4A7C15ULL);
}

TEST(SplitMix64SpareGaussianTest, KnownStreamsWithTheSpare) {
    SplitMix64SpareGaussian seeded(7);
    const std::vector<float> expected{1.36499226f, 0.14452128f, -0.39652386f, -0.22759631f, 0.00449834f};
    for (float value : expected) EXPECT_NEAR(seeded.next(), value, 2e-6f);
    // Two uniforms per pair of values: the spare takes no step.
    EXPECT_EQ(seeded.state(), 7 + 6 * 0x9E3779B97F4A7C15ULL);

    SplitMix64SpareGaussian zero(0);
    const std::vector<float> zeroExpected{1.27863348f, 0.21434100f, 0.19082402f};
    for (float value : zeroExpected) EXPECT_NEAR(zero.next(), value, 2e-6f);
}

TEST(SplitMix64SpareGaussianTest, ValuesAreAlwaysFinite) {
    SplitMix64SpareGaussian source(123);
    for (int i = 0; i < 100000; ++i) ASSERT_TRUE(std::isfinite(source.next()));
}

}  // namespace
}  // namespace ombrisonic
