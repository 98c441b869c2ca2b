#pragma once
// In-place filters for mono synthesized speech (32-bit float samples):
// rumble high-pass, de-essing high shelf, smoothing low-pass. Single
// precision, one pass each, no allocation. Stateless; a buffer must not be
// touched by anyone else during a call. A sample rate that is not positive
// and finite leaves the samples unchanged.

#include <span>

namespace ombrisonic::AudioPostProcessor {

// Rumble at 80 Hz always; the 6 kHz shelf when deEssAmount (dB) is below 0;
// the 10 kHz low-pass when smoothing.
void applyTtsPostProcessing(std::span<float> samples, float sampleRate, float deEssAmount, bool smoothing);

// One-pole RC high-pass; the first sample is kept.
void removeRumble(std::span<float> samples, float sampleRate, float cutoffHz);

// High-shelf biquad (transposed direct form II): 0 dB below the corner,
// reductionDb above it. Buffers under 3 samples are left alone.
void deEss(std::span<float> samples, float sampleRate, float cutoffHz, float reductionDb);

// One-pole RC low-pass; the first sample is kept.
void smoothHighFrequencies(std::span<float> samples, float sampleRate, float cutoffHz);

}  // namespace ombrisonic::AudioPostProcessor
