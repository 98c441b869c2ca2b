#pragma once
// The fixed values of the StyleTTS2 engine: rates, mel settings, the
// diffusion schedule, style blending and the token-axis buckets.

#include <array>
#include <cstdint>

namespace ombrisonic::StyleTTS2Constants {

inline constexpr int sampleRate = 24000;
inline constexpr int hopSamples = 300;
// Samples cut from the end of every synthesized waveform.
inline constexpr int tailTrimSamples = 50;
// Token-axis length of BERT and the sampler for inputs of up to 57 tokens.
inline constexpr int defaultBertTokens = 57;

inline constexpr int melFilterSampleRate = 16000;
inline constexpr int melNFFT = 2048;
inline constexpr int melWinLength = 1200;
inline constexpr int melHopLength = 300;
inline constexpr int melNMels = 80;
inline constexpr float melLogEpsilon = 1e-5f;
inline constexpr float melLogMean = -4.0f;
inline constexpr float melLogStd = 4.0f;

inline constexpr int diffusionSteps = 5;
inline constexpr double sigmaMin = 0.0001;
inline constexpr double sigmaMax = 3.0;
inline constexpr double rhoSchedule = 9.0;

// Weights of the predicted style against the reference: alpha for the first
// (acoustic) half, beta for the second (prosodic) half.
inline constexpr float defaultAlpha = 0.3f;
inline constexpr float defaultBeta = 0.7f;
inline constexpr int styleDim = 256;
inline constexpr int refSplit = 128;
inline constexpr bool applyHifiganAsrShift = true;

// Token-axis lengths of the bucket models, ascending.
inline constexpr std::array<int, 3> bucketTokenSizes{64, 128, 256};
// The largest bucket minus one: a chunk plus the pad id always fits.
inline constexpr int maxPhonemeChunkChars = bucketTokenSizes.back() - 1;

}  // namespace ombrisonic::StyleTTS2Constants
