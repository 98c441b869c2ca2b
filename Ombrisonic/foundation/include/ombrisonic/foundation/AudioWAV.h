#pragma once
// Float samples as a 16-bit PCM mono WAV file image (the synthesis engines' output).

#include <cstdint>
#include <span>
#include <vector>

namespace ombrisonic::AudioWAV {

// With normalize, samples are first divided by their peak magnitude (when
// above zero). Values of 1 or more and NaN become 32767; the rest are clamped
// at -1, scaled by 32767 and truncated toward zero. The 44-byte header is
// little-endian: RIFF size = data size + 36, PCM, 1 channel, the rate and byte
// rate truncated to whole numbers, 16 bits. Throws std::invalid_argument for a
// sample rate outside [0, 2^31) or more samples than the size fields hold.
std::vector<std::uint8_t> data(std::span<const float> samples, double sampleRate, bool normalize);

}  // namespace ombrisonic::AudioWAV
