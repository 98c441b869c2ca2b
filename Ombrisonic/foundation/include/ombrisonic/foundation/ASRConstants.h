#pragma once
// Fixed numbers of the batch transducer recognition models and the few
// functions built on them. Every member is pure and thread-safe.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace ombrisonic::ASRConstants {

inline constexpr int sampleRate = 16000;
inline constexpr double maxDurationSeconds = 15.0;
inline constexpr int maxModelSamples = 240000;  // 15 s at 16 kHz
inline constexpr double minimumAudioDurationSeconds = 0.3;
inline constexpr int melHopSize = 160;
inline constexpr int encoderSubsampling = 8;
inline constexpr int samplesPerEncoderFrame = 1280;  // melHopSize x encoderSubsampling
inline constexpr double secondsPerEncoderFrame = 0.08;
inline constexpr int encoderHiddenSize = 1024;
inline constexpr int decoderHiddenSize = 640;
inline constexpr int standardOverlapFrames = 25;
inline constexpr int duplicateFrameTolerance = 25;
inline constexpr double highWERThreshold = 0.15;
inline constexpr float minConfidence = 0.1F;
inline constexpr float maxConfidence = 1.0F;
inline constexpr const char* sentencePieceWordBoundary = "\u2581";
inline constexpr const char* sentencePieceUnknownToken = "<unk>";
inline constexpr std::array<int, 3> punctuationTokens{7883, 7956, 8020};

// ".", "?", "!" and their full-width forms U+3002, U+FF1F, U+FF01.
const std::set<std::string>& sentenceFinalPunctuation();

// ceil(samples / 1280).
int calculateEncoderFrames(std::int64_t samples);

// The integer part of rate x 0.3 (4800 at 16 kHz).
int minimumRequiredSamples(int sampleRate);

// Ids whose text, after dropping one leading "\u2581" (or else one leading
// space), is sentence-final punctuation.
std::set<int> punctuationTokenIds(const std::map<int, std::string>& vocabulary);

}  // namespace ombrisonic::ASRConstants
