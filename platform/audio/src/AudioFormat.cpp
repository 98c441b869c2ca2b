/*
 * Gives the byte sizes of samples and frames, from which buffers size their storage, and tests
 * whether a format is usable.
 */
#include "platform/audio/AudioFormat.h"

#include <cmath>

namespace platform::audio {

std::size_t bytesPerSample(CommonFormat format) noexcept {
    switch (format) {
        case CommonFormat::int16: return 2;
        case CommonFormat::float32:
        case CommonFormat::int32: return 4;
        case CommonFormat::float64: return 8;
    }
    return 4;
}

bool AudioFormat::isValid() const noexcept {
    return std::isfinite(sampleRate) && sampleRate > 0.0 && channelCount > 0;
}

std::size_t AudioFormat::bytesPerFrame() const noexcept {
    // Stereo int16 gives 2 * 2 = 4 bytes interleaved, but 2 when each channel has its own buffer.
    return bytesPerSample(commonFormat) * (interleaved ? channelCount : 1u);
}

}  // namespace platform::audio
