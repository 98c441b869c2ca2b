#pragma once
// Makes a PocketTTS voice prompt from a recording through the Mimi encoder
// (ten seconds at most, rows only for frames that carry audio, optionally
// projected into the pack's conditioning space), and saves and loads cloned
// voices as bare float rows. Stateless; thread-safe.

#include "ombrisonic/tts/pockettts/PocketTtsVoiceData.h"
#include "platform/ml/Model.h"

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic::PocketTtsVoiceCloner {

inline constexpr std::int64_t sampleRate = 24000;
inline constexpr std::int64_t frameSize = 1920;
inline constexpr std::int64_t encoderInputSamples = 240000;
inline constexpr std::int64_t maxVoiceFrames = 125;
inline constexpr double minDurationSeconds = 1.0;
inline constexpr double maxDurationSeconds = 10.0;

// Both 1,024 rows x 32 columns, row-major.
struct SpeakerProjection {
    std::vector<float> encoderRecoverPinv;
    std::vector<float> targetProj;
};

// Any file platform/audio reads, as mono float at 24 kHz.
std::vector<float> loadAudio(const std::filesystem::path& file);
PocketTtsVoiceData cloneVoice(const std::filesystem::path& recording, const platform::ml::Model& encoder,
                              const std::optional<SpeakerProjection>& projection);
// Mono float samples at 24 kHz.
PocketTtsVoiceData cloneVoice(std::span<const float> samples, const platform::ml::Model& encoder,
                              const std::optional<SpeakerProjection>& projection);

// Temporary file, then rename.
void saveVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& file);
// Sized before it is read: whole rows of 1,024 floats, 1 to 125 of them.
PocketTtsVoiceData loadVoice(const std::filesystem::path& file);

// rows x columns floats of [1, T, D] (float16 converted, strides honoured);
// fewer rows or columns than asked give what the array holds.
std::vector<float> readConditioning(const platform::ml::MultiArray& array, std::size_t rows, std::size_t columns);
// (x . encoderRecoverPinv) . targetProj^T for n rows.
std::vector<float> applyProjection(std::span<const float> rows, std::size_t n, const SpeakerProjection& projection);

}  // namespace ombrisonic::PocketTtsVoiceCloner
