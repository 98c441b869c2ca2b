#pragma once
// A block of PCM frames in one AudioFormat, with a fixed capacity and a
// current length. Not thread-safe: one owner at a time.

#include "platform/audio/AudioFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::audio {

class AudioPCMBuffer {
public:
    // Zero-filled storage for frameCapacity frames; frameLength starts at 0.
    // Throws AudioError(invalidArgument) for an invalid format or a capacity
    // too large to allocate (more than 2^31 bytes per channel buffer).
    AudioPCMBuffer(const AudioFormat& format, std::uint32_t frameCapacity);

    AudioPCMBuffer(const AudioPCMBuffer& other);
    AudioPCMBuffer& operator=(const AudioPCMBuffer& other);
    AudioPCMBuffer(AudioPCMBuffer&&) noexcept = default;
    AudioPCMBuffer& operator=(AudioPCMBuffer&&) noexcept = default;
    ~AudioPCMBuffer() = default;

    const AudioFormat& format() const noexcept { return format_; }
    std::uint32_t frameCapacity() const noexcept { return frameCapacity_; }
    std::uint32_t frameLength() const noexcept { return frameLength_; }
    // Throws AudioError(invalidArgument) when above the capacity.
    void setFrameLength(std::uint32_t frames);

    // Distance in samples between consecutive frames of one channel:
    // the channel count when interleaved, else 1.
    std::uint32_t stride() const noexcept;

    // Per-channel pointers, channelCount entries, or nullptr when the buffer
    // holds another sample type. Interleaved buffers give pointers into the one
    // buffer offset by channel, so channelData[c][i * stride()] is frame i of
    // channel c in both layouts.
    float* const* floatChannelData() noexcept;
    const float* const* floatChannelData() const noexcept;
    std::int16_t* const* int16ChannelData() noexcept;
    const std::int16_t* const* int16ChannelData() const noexcept;
    std::int32_t* const* int32ChannelData() noexcept;
    const std::int32_t* const* int32ChannelData() const noexcept;
    double* const* float64ChannelData() noexcept;
    const double* const* float64ChannelData() const noexcept;

    // Raw storage: one buffer when interleaved, else one per channel
    // (bufferCount() of them, each frameCapacity * format().bytesPerFrame() bytes).
    std::uint32_t bufferCount() const noexcept;
    std::uint8_t* bufferData(std::uint32_t index) noexcept;
    const std::uint8_t* bufferData(std::uint32_t index) const noexcept;

private:
    void rebuildPointers();

    AudioFormat format_;
    std::uint32_t frameCapacity_ = 0;
    std::uint32_t frameLength_ = 0;
    std::vector<std::vector<std::uint8_t>> storage_;
    // Only the table of the buffer's sample type is filled.
    std::vector<float*> f32_;
    std::vector<std::int16_t*> i16_;
    std::vector<std::int32_t*> i32_;
    std::vector<double*> f64_;
};

}  // namespace platform::audio
