#pragma once
// Steps the recorder and the live capture share for each capture buffer.

#include "platform/audio/AudioPCMBuffer.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace platform::audio {
class AudioCaptureSource;
class PCMConverter;
}

namespace talvero {

// Converts one capture buffer to 16 kHz mono float into a new buffer of
// frames × 16000 / rate + 1024 frames. The buffer is handed over once; the
// converter then hears that there is no more for now. Nothing on a
// conversion error or when no frame comes out.
std::optional<platform::audio::AudioPCMBuffer> convertTapBuffer(platform::audio::PCMConverter& converter,
                                                                const platform::audio::AudioPCMBuffer& buffer);

// Why a capture cannot start, found before its stream is asked for.
enum class CaptureRefusal { permissionDenied, noInputDevice, unsupportedFormat, notAnswering };

// Checks access, selects the device (an empty or unknown UID keeps the
// current one) and builds the converter from the device's format to 16 kHz
// mono float.
std::variant<std::shared_ptr<platform::audio::PCMConverter>, CaptureRefusal> prepareCapture(
    platform::audio::AudioCaptureSource& source, const std::optional<std::string>& deviceUID);

// The level shown for a buffer's RMS: min(1, 20 × max(0.0001, RMS)^0.6).
float displayLevel(float rms);

}  // namespace talvero
