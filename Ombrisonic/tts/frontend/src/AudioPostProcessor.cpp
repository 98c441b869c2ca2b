/*
 * Filters synthesized speech in place: a high-pass against rumble, then an optional high-shelf
 * cut, then an optional low-pass. Each filter starts from fresh state on every call, so pass a
 * signal whole; chunks filtered apart would not join smoothly. Buffers too short for a filter, and
 * unusable sample rates, are left untouched.
 */
#include "ombrisonic/tts/frontend/AudioPostProcessor.h"

#include <cmath>

namespace ombrisonic::AudioPostProcessor {
namespace {

constexpr float kTwoPi = 6.283185f;

// The formulas would fill the buffer with NaN otherwise.
bool usableRate(float sampleRate) { return std::isfinite(sampleRate) && sampleRate > 0; }

}  // namespace

void applyTtsPostProcessing(std::span<float> samples, float sampleRate, float deEssAmount, bool smoothing) {
    removeRumble(samples, sampleRate, 80.0f);
    // The amount is a gain in decibels, so a cut is negative; zero or a positive amount skips the
    // filter.
    if (deEssAmount < 0) deEss(samples, sampleRate, 6000.0f, deEssAmount);
    if (smoothing) smoothHighFrequencies(samples, sampleRate, 10000.0f);
}

void removeRumble(std::span<float> samples, float sampleRate, float cutoffHz) {
    if (samples.size() < 2 || !usableRate(sampleRate)) return;
    const float rc = 1.0f / (cutoffHz * kTwoPi);
    const float dt = 1.0f / sampleRate;
    // At 24000 Hz and an 80 Hz cutoff, rc is 0.00199 and dt 0.0000417, so alpha is about 0.98.
    const float alpha = rc / (rc + dt);
    float previousInput = samples[0];
    float previousOutput = 0.0f;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const float x = samples[i];
        const float y = ((previousOutput + x) - previousInput) * alpha;
        samples[i] = y;
        // Kept from x, because samples[i] already holds the output.
        previousInput = x;
        previousOutput = y;
    }
}

void smoothHighFrequencies(std::span<float> samples, float sampleRate, float cutoffHz) {
    if (samples.size() < 2 || !usableRate(sampleRate)) return;
    const float rc = 1.0f / (cutoffHz * kTwoPi);
    const float dt = 1.0f / sampleRate;
    const float alpha = dt / (rc + dt);
    float previousOutput = samples[0];
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const float y = previousOutput * (1.0f - alpha) + samples[i] * alpha;
        samples[i] = y;
        previousOutput = y;
    }
}

void deEss(std::span<float> samples, float sampleRate, float cutoffHz, float reductionDb) {
    if (samples.size() < 3 || !usableRate(sampleRate)) return;
    // For -6 dB, a is about 0.708; the gain settles near a * a = 0.5 at the top and stays 1 at the
    // bottom.
    const float a = exp10f(reductionDb / 40.0f);
    const float omega = cutoffHz * kTwoPi / sampleRate;
    const float s = sinf(omega);
    const float c = cosf(omega);
    const float alpha = s / 1.414f;
    const float k = 2.0f * std::sqrt(a) * alpha;
    float b0 = a * ((a + 1) + (a - 1) * c + k);
    float b1 = -2 * a * ((a - 1) + (a + 1) * c);
    float b2 = a * ((a + 1) + (a - 1) * c - k);
    const float a0 = (a + 1) - (a - 1) * c + k;
    float a1 = 2 * ((a - 1) - (a + 1) * c);
    float a2 = (a + 1) - (a - 1) * c - k;
    b0 /= a0;
    b1 /= a0;
    b2 /= a0;
    a1 /= a0;
    a2 /= a0;
    float z1 = 0;
    float z2 = 0;
    for (auto& sample : samples) {
        const float x = sample;
        const float y = b0 * x + z1;
        // Needs the z2 of the previous sample, so it is updated before z2.
        z1 = (b1 * x - a1 * y) + z2;
        z2 = b2 * x - a2 * y;
        sample = y;
    }
}

}  // namespace ombrisonic::AudioPostProcessor
