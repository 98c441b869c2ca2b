/*
 * Pins down the numeric steps of nano token sampling: the random stream, the score filters, the
 * token budget and the fade-in of the audio. The sampler edits the scores in place and then draws
 * from what is left, so the tests read both the changed vector and the returned index. The
 * generator is passed by reference and moves on with each draw, so the number of draws is part of
 * the contract as much as the values.
 */
#include "ChatterboxNanoSampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ombrisonic {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(SplitMix64Test, KnownStream) {
    SplitMix64 zero(0);
    EXPECT_EQ(zero.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(zero.next(), 0x6E789E6AA1B965F4ULL);
    SplitMix64 seeded(42);
    EXPECT_DOUBLE_EQ(seeded.uniform(), 0.7415648787718233);
    SplitMix64 gaussian(42);
    EXPECT_NEAR(gaussian.gaussian(), 0.4147197504315306, 1e-15);
}

TEST(ChatterboxNanoSampleTest, StepsRunInOrder) {
    SplitMix64 generator(7);
    // Temperature first: halving doubles the scores.
    std::vector<float> scores{1.0F, 2.0F};
    // A top-k of 0 and a top-p and penalty of 1 switch those steps off, which leaves the
    // temperature alone: 1 / 0.5 = 2 and 2 / 0.5 = 4.
    chatterboxNanoSample(scores, {}, 0, generator, 0.5F, 1.0F, 1.0F);
    EXPECT_EQ(scores, (std::vector<float>{2.0F, 4.0F}));

    // Top-k, then the penalty on what survives (a negative score grows more negative).
    scores = {2.0F, 1.0F, 0.5F, -1.0F};
    // Top-2 keeps 2 and 1. Token 0 occurs twice in the history but is penalised once: 2 / 4 = 0.5,
    // not 0.125. Had the penalty run first, index 0 would have fallen to 0.5 and index 2 to 0.125
    // before the cut.
    chatterboxNanoSample(scores, std::vector<std::int64_t>{0, 0, 2, 3}, 2, generator, 1.0F, 1.0F, 4.0F);
    EXPECT_EQ(scores, (std::vector<float>{0.5F, 1.0F, -kInf, -kInf}));
    scores = {-2.0F, -1.0F};
    chatterboxNanoSample(scores, std::vector<std::int64_t>{0}, 0, generator, 1.0F, 1.0F, 2.0F);
    EXPECT_EQ(scores[0], -4.0F);

    // Top-p: equal weights keep ascending index order; the index that reaches topP stays.
    scores = {0.0F, 0.0F, 0.0F};
    // Each weight is 1/3. The running sum is 0.33 and then 0.67, so index 1 crosses 0.5 and is
    // kept, and index 2 is dropped.
    chatterboxNanoSample(scores, {}, 0, generator, 1.0F, 0.5F, 1.0F);
    EXPECT_EQ(scores, (std::vector<float>{0.0F, 0.0F, -kInf}));
    // Ties at the top-k threshold stay.
    scores = {1.0F, 3.0F, 1.0F, 0.0F};
    chatterboxNanoSample(scores, {}, 2, generator, 1.0F, 1.0F, 1.0F);
    EXPECT_EQ(scores, (std::vector<float>{1.0F, 3.0F, 1.0F, -kInf}));
}

TEST(ChatterboxNanoSampleTest, DrawsFollowTheWeights) {
    SplitMix64 generator(3);
    // Top-k of 1 leaves one finite score, so every draw must return index 1 whatever the generator
    // gives.
    for (int i = 0; i < 50; ++i) {
        std::vector<float> scores{0.0F, 5.0F, 1.0F};
        EXPECT_EQ(chatterboxNanoSample(scores, {}, 1, generator, 0.8F, 0.95F, 1.2F), 1);
    }
    // One draw per sample; the walk over the softmax matches the uniform value.
    SplitMix64 first(11);
    SplitMix64 mirror(11);
    std::vector<float> scores{0.0F, 0.0F, 0.0F, 0.0F};
    const auto u = static_cast<float>(mirror.uniform());
    // With four equal weights, u = 0.6 gives ceil(2.4) - 1 = 2. A u of 0 would give -1, which the
    // max below lifts to 0.
    const auto expected = std::min<std::int64_t>(3, static_cast<std::int64_t>(std::ceil(u * 4.0F)) - 1);
    EXPECT_EQ(chatterboxNanoSample(scores, {}, 0, first, 1.0F, 1.0F, 1.0F), std::max<std::int64_t>(expected, 0));
    EXPECT_EQ(first.state(), mirror.state());
}

// The budget is 497 or 997 minus the prompt tokens: 497 - 150 = 347. It stops at 0 when the prompt
// is larger, as with 498, and does not go negative.
TEST(ChatterboxNanoBudgetTest, GenerationBudget) {
    using C = ChatterboxNanoOutputCapacity;
    EXPECT_EQ(generationBudget(C::standard, 150), 347);
    EXPECT_EQ(generationBudget(C::extended, 150), 847);
    EXPECT_EQ(generationBudget(C::standard, 600), 0);
    EXPECT_EQ(generationBudget(C::standard, 0), 497);
    EXPECT_EQ(generationBudget(C::extended, 0), 997);
    EXPECT_EQ(generationBudget(C::standard, 498), 0);
}

// The first 480 samples are silenced and the next 480 rise along a raised cosine, passing one half
// near the middle. From 960 on the audio is unchanged. Audio shorter than the silent part becomes
// all zeros without a write past its end.
TEST(ChatterboxFadeInTest, SilenceThenRaisedCosine) {
    std::vector<float> samples(1200, 1.0F);
    chatterboxFadeIn(samples);
    for (int i = 0; i < 480; ++i) ASSERT_EQ(samples[static_cast<std::size_t>(i)], 0.0F);
    EXPECT_NEAR(samples[480], 0.0F, 1e-6F);
    EXPECT_NEAR(samples[480 + 239], 0.5F, 0.01F);
    EXPECT_NEAR(samples[959], 1.0F, 1e-6F);
    EXPECT_EQ(samples[960], 1.0F);
    std::vector<float> shortAudio(100, 1.0F);
    chatterboxFadeIn(shortAudio);
    EXPECT_EQ(shortAudio, std::vector<float>(100, 0.0F));
}

}  // namespace
}  // namespace ombrisonic
