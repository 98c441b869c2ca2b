/*
 * Checks the audio filters by feeding them signals whose result can be worked out beforehand:
 * constants, steps, impulses and sinusoids. The filters change the buffer in place, so tests that
 * compare before and after keep a copy of the input. The single filters are measured first; the
 * full chain is then compared with the same filters called by hand.
 */
#include "ombrisonic/tts/frontend/AudioPostProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace ombrisonic {
namespace {

std::vector<float> sinusoid(double frequency, double rate, std::size_t count) {
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(std::sin(2 * M_PI * frequency * i / rate));
    return out;
}

// Gain in dB of the steady part (second half) against a unit sinusoid.
double steadyGainDb(const std::vector<float>& samples) {
    double sum = 0;
    // The first half is left out so that the filter's settling at the start does not count.
    const std::size_t from = samples.size() / 2;
    for (std::size_t i = from; i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
    const double rms = std::sqrt(sum / double(samples.size() - from));
    // A unit sinusoid has a root mean square of sqrt(0.5), so it measures 0 dB; at half the
    // amplitude it gives about -6.02 dB.
    return 20 * std::log10(rms / std::sqrt(0.5));
}

TEST(AudioPostProcessorTest, ShortBuffersStayUnchanged) {
    for (std::size_t size : {0u, 1u, 2u}) {
        std::vector<float> samples(size, 0.7f);
        const auto original = samples;
        AudioPostProcessor::deEss(samples, 24000, 6000, -6);
        EXPECT_EQ(samples, original);
        // Two samples are already enough for the rumble filter to act, since it takes the second
        // sample of a constant to 0. Only deEss must leave that size alone.
        if (size < 2) {
            AudioPostProcessor::removeRumble(samples, 24000, 80);
            AudioPostProcessor::smoothHighFrequencies(samples, 24000, 10000);
            AudioPostProcessor::applyTtsPostProcessing(samples, 24000, -6, true);
            EXPECT_EQ(samples, original);
        }
    }
}

// The first sample is kept as it is, yet must not feed into the next ones: a constant has no
// change to pass on, so the rest are exactly 0 and not a decaying tail.
TEST(AudioPostProcessorTest, RumbleFilterOnAConstant) {
    std::vector<float> samples(64, 0.5f);
    AudioPostProcessor::removeRumble(samples, 24000, 80);
    EXPECT_EQ(samples[0], 0.5f);
    for (std::size_t i = 1; i < samples.size(); ++i) EXPECT_EQ(samples[i], 0.0f) << i;
}

TEST(AudioPostProcessorTest, AlphaValuesAtTwentyFourKilohertz) {
    // A step from 0 to 1 reveals alpha in the second sample of each one-pole filter.
    std::vector<float> step{0.0f, 1.0f, 1.0f};
    AudioPostProcessor::removeRumble(step, 24000, 80);
    // With RC = 1 / (2 * pi * 80), about 0.0019894 s, and a sample step of 1 / 24000, about
    // 0.0000417 s, the high-pass value RC / (RC + step) is 0.97949.
    EXPECT_NEAR(step[1], 0.97949, 1e-5);
    std::vector<float> smooth{0.0f, 1.0f, 1.0f};
    AudioPostProcessor::smoothHighFrequencies(smooth, 24000, 10000);
    // For the low-pass it is step / (RC + step); at 10000 Hz RC is about 0.0000159 s, which gives
    // 0.72360.
    EXPECT_NEAR(smooth[1], 0.72360, 1e-5);
}

TEST(AudioPostProcessorTest, ShelfGainOnSinusoids) {
    // Low tones pass at 0 dB, tones near half the rate lose 6 dB.
    auto low = sinusoid(100, 24000, 48000);
    AudioPostProcessor::deEss(low, 24000, 6000, -6);
    EXPECT_NEAR(steadyGainDb(low), 0.0, 0.1);
    auto high = sinusoid(11500, 24000, 48000);
    AudioPostProcessor::deEss(high, 24000, 6000, -6);
    EXPECT_NEAR(steadyGainDb(high), -6.0, 0.25);
    // The impulse response sums to the gain at zero frequency: 0 dB.
    std::vector<float> impulse(4096, 0.0f);
    // The zeros after the impulse give the response room to die out; a tail cut short would shift
    // the sum.
    impulse[0] = 1.0f;
    AudioPostProcessor::deEss(impulse, 24000, 6000, -6);
    double dc = 0;
    for (const float v : impulse) dc += v;
    EXPECT_NEAR(dc, 1.0, 1e-3);
}

TEST(AudioPostProcessorTest, ChainSkipsTheShelfUnlessNegative) {
    const auto input = sinusoid(9000, 24000, 2048);
    auto rumbleOnly = input;
    AudioPostProcessor::removeRumble(rumbleOnly, 24000, 80);
    // NaN belongs here because every ordered comparison with it is false: "amount < 0" skips the
    // shelf, but a condition turned round to "not >= 0" would run it.
    for (const float amount : {0.0f, 3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        auto chained = input;
        AudioPostProcessor::applyTtsPostProcessing(chained, 24000, amount, false);
        EXPECT_EQ(chained, rumbleOnly);
    }
    // Exact equality pins the order rumble, shelf, smoothing as well as the 80, 6000 and 10000 Hz
    // settings, so a change to the chain's settings has to be repeated here.
    auto everything = input;
    AudioPostProcessor::applyTtsPostProcessing(everything, 24000, -6, true);
    auto byHand = input;
    AudioPostProcessor::removeRumble(byHand, 24000, 80);
    AudioPostProcessor::deEss(byHand, 24000, 6000, -6);
    AudioPostProcessor::smoothHighFrequencies(byHand, 24000, 10000);
    EXPECT_EQ(everything, byHand);
}

TEST(AudioPostProcessorTest, UnusableSampleRatesChangeNothing) {
    const auto input = sinusoid(440, 24000, 256);
    for (const float rate : {0.0f, -24000.0f, std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()}) {
        auto samples = input;
        AudioPostProcessor::applyTtsPostProcessing(samples, rate, -6, true);
        // This also catches a filter that ran with a bad rate and left NaN behind, since NaN never
        // equals itself.
        EXPECT_EQ(samples, input) << rate;
    }
}

}  // namespace
}  // namespace ombrisonic
