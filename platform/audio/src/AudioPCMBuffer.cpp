/*
 * Allocates zeroed byte storage for a format and hands it out through typed per-channel pointers.
 * The one pointer table that matches the sample type points into that storage, and the other three
 * stay empty. Code that replaces the storage must therefore call rebuildPointers() afterwards, as
 * the constructors and copy assignment do.
 */
#include "platform/audio/AudioPCMBuffer.h"

#include "platform/audio/AudioError.h"

#include <fmt/format.h>

#include <limits>

namespace platform::audio {

namespace {

// One channel buffer may not exceed this, so byte offsets fit any index type.
constexpr std::size_t kMaxBufferBytes = std::size_t{1} << 31;

}  // namespace

AudioPCMBuffer::AudioPCMBuffer(const AudioFormat& format, std::uint32_t frameCapacity)
    : format_(format), frameCapacity_(frameCapacity) {
    // Checked before anything is allocated; a valid format has at least one channel, so there is
    // always a first buffer to point into.
    if (!format.isValid()) {
        throw AudioError(AudioError::Code::invalidArgument,
                         fmt::format("Invalid PCM buffer format: rate {}, {} channel(s)", format.sampleRate,
                                     format.channelCount));
    }
    // The limit applies to each buffer, not to their sum. Interleaved stereo float32 takes 8 bytes
    // a frame, so 268435456 frames reach exactly 2^31 bytes and still pass, while one more throws.
    const std::size_t bytes = std::size_t{frameCapacity} * format.bytesPerFrame();
    if (bytes > kMaxBufferBytes) {
        throw AudioError(AudioError::Code::invalidArgument,
                         fmt::format("PCM buffer of {} frames is too large", frameCapacity));
    }
    storage_.assign(bufferCount(), std::vector<std::uint8_t>(bytes));
    rebuildPointers();
}

AudioPCMBuffer::AudioPCMBuffer(const AudioPCMBuffer& other)
    : format_(other.format_),
      frameCapacity_(other.frameCapacity_),
      frameLength_(other.frameLength_),
      storage_(other.storage_) {
    // The tables are left out of the initializers because copied pointers would still lead into
    // the other buffer's storage. The defaulted moves need no rebuild: moving a vector keeps its
    // heap blocks where they are.
    rebuildPointers();
}

AudioPCMBuffer& AudioPCMBuffer::operator=(const AudioPCMBuffer& other) {
    if (this != &other) {
        format_ = other.format_;
        frameCapacity_ = other.frameCapacity_;
        frameLength_ = other.frameLength_;
        storage_ = other.storage_;
        rebuildPointers();
    }
    return *this;
}

namespace {

// Channel c's first sample: its own buffer, or offset by c samples in the one
// interleaved buffer. The storage comes from operator new, aligned for any type.
template <typename T>
void fillPointers(std::vector<T*>& pointers, std::vector<std::vector<std::uint8_t>>& storage,
                  const AudioFormat& format) {
    pointers.resize(format.channelCount);
    for (std::uint32_t c = 0; c < format.channelCount; ++c) {
        // The offset counts samples, not bytes. In interleaved stereo int16, channel 1 starts at
        // sample 1, and with a stride of 2 its frame 3 is sample 1 + 3 * 2 = 7.
        pointers[c] = format.interleaved ? reinterpret_cast<T*>(storage[0].data()) + c
                                         : reinterpret_cast<T*>(storage[c].data());
    }
}

}  // namespace

void AudioPCMBuffer::rebuildPointers() {
    // All four are cleared because an assignment may change the sample type; a leftover table
    // would make the wrong accessor return pointers into replaced storage.
    f32_.clear();
    i16_.clear();
    i32_.clear();
    f64_.clear();
    switch (format_.commonFormat) {
        case CommonFormat::float32: fillPointers(f32_, storage_, format_); break;
        case CommonFormat::int16: fillPointers(i16_, storage_, format_); break;
        case CommonFormat::int32: fillPointers(i32_, storage_, format_); break;
        case CommonFormat::float64: fillPointers(f64_, storage_, format_); break;
    }
}

void AudioPCMBuffer::setFrameLength(std::uint32_t frames) {
    if (frames > frameCapacity_) {
        throw AudioError(AudioError::Code::invalidArgument,
                         fmt::format("Frame length {} exceeds the buffer capacity {}", frames, frameCapacity_));
    }
    // Only the count changes: growing the length exposes whatever the storage already holds, which
    // is silence until something is written.
    frameLength_ = frames;
}

std::uint32_t AudioPCMBuffer::stride() const noexcept { return format_.interleaved ? format_.channelCount : 1u; }

std::uint32_t AudioPCMBuffer::bufferCount() const noexcept { return format_.interleaved ? 1u : format_.channelCount; }

std::uint8_t* AudioPCMBuffer::bufferData(std::uint32_t index) noexcept {
    // An interleaved buffer answers only index 0, whatever its channel count.
    return index < storage_.size() ? storage_[index].data() : nullptr;
}

const std::uint8_t* AudioPCMBuffer::bufferData(std::uint32_t index) const noexcept {
    return index < storage_.size() ? storage_[index].data() : nullptr;
}

// An empty table means another sample type. Its size follows the channel count, so a buffer of
// capacity 0 still returns a table here.
float* const* AudioPCMBuffer::floatChannelData() noexcept { return f32_.empty() ? nullptr : f32_.data(); }
const float* const* AudioPCMBuffer::floatChannelData() const noexcept {
    return f32_.empty() ? nullptr : f32_.data();
}
std::int16_t* const* AudioPCMBuffer::int16ChannelData() noexcept { return i16_.empty() ? nullptr : i16_.data(); }
const std::int16_t* const* AudioPCMBuffer::int16ChannelData() const noexcept {
    return i16_.empty() ? nullptr : i16_.data();
}
std::int32_t* const* AudioPCMBuffer::int32ChannelData() noexcept { return i32_.empty() ? nullptr : i32_.data(); }
const std::int32_t* const* AudioPCMBuffer::int32ChannelData() const noexcept {
    return i32_.empty() ? nullptr : i32_.data();
}
double* const* AudioPCMBuffer::float64ChannelData() noexcept { return f64_.empty() ? nullptr : f64_.data(); }
const double* const* AudioPCMBuffer::float64ChannelData() const noexcept {
    return f64_.empty() ? nullptr : f64_.data();
}

}  // namespace platform::audio
