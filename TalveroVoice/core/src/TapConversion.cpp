/*
 * Prepares audio capture for dictation and converts what it delivers to the dictation format.
 * prepareCapture checks access and the input format, then makes a converter of the kind
 * convertTapBuffer takes with each buffer, while displayLevel maps loudness to a meter value. An
 * AudioError from making or running the converter is caught here and comes back as a refusal or an
 * empty result.
 */
#include "TapConversion.h"

#include "talvero/AudioFiles.h"

#include "platform/audio/AudioCapture.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/PCMConverter.h"

#include <algorithm>
#include <cmath>

namespace talvero {

using platform::audio::AudioFormat;
using platform::audio::AudioPCMBuffer;

// The level shown for a buffer's RMS: min(1, 20 * max(0.0001, RMS)^0.6).
float displayLevel(float rms) {
    // The floor keeps silence at about 0.08 instead of 0, and the level is already full at an RMS
    // of about 0.0068.
    return std::min(1.0f, 20.0f * std::pow(std::max(0.0001f, rms), 0.6f));
}

// Converts one tap buffer to 16 kHz mono float: the buffer is handed over
// once, after which the converter is told there is no more for now.
std::optional<AudioPCMBuffer> convertTapBuffer(platform::audio::PCMConverter& converter,
                                               const AudioPCMBuffer& buffer) {
    const double ratio = dictationSampleRate / buffer.format().sampleRate;
    // For 1024 frames at 48 kHz the ratio gives 341 and the capacity is 1365; the added 1024
    // leaves room for frames beyond the plain ratio.
    const auto capacity = static_cast<std::uint32_t>(buffer.frameLength() * ratio) + 1024;
    try {
        AudioPCMBuffer output(AudioFormat::monoFloat(dictationSampleRate), capacity);
        bool handedOver = false;
        converter.convert(output, [&](std::uint32_t, platform::audio::InputStatus& status) -> const AudioPCMBuffer* {
            if (handedOver) {
                status = platform::audio::InputStatus::noDataNow;
                return nullptr;
            }
            handedOver = true;
            status = platform::audio::InputStatus::haveData;
            return &buffer;
        });
        // The caller cannot tell a conversion that gave no frames from one that failed: both are
        // nullopt.
        if (output.frameLength() == 0) return std::nullopt;
        return output;
    } catch (const platform::audio::AudioError&) {
        return std::nullopt;
    }
}

std::variant<std::shared_ptr<platform::audio::PCMConverter>, CaptureRefusal> prepareCapture(
    platform::audio::AudioCaptureSource& source, const std::optional<std::string>& deviceUID) {
    switch (source.access()) {
    case platform::audio::CaptureAccess::granted:
    case platform::audio::CaptureAccess::silent:     // the start itself finds whether audio comes
    case platform::audio::CaptureAccess::notLinked: break;  // and says why none does
    case platform::audio::CaptureAccess::denied: return CaptureRefusal::permissionDenied;
    case platform::audio::CaptureAccess::noInput:
    case platform::audio::CaptureAccess::noServer: return CaptureRefusal::noInputDevice;
    case platform::audio::CaptureAccess::notAnswering: return CaptureRefusal::notAnswering;
    }
    // Selected before the format is read, so the converter is built from what the source reports
    // after the choice; an absent or empty id leaves the source's selection alone.
    if (deviceUID && !deviceUID->empty()) source.selectSource(*deviceUID);
    const auto inputFormat = source.inputFormat();
    // The rate test is written as a negation so that NaN is turned away along with zero and
    // negative rates.
    if (!inputFormat || inputFormat->channelCount == 0 || !(inputFormat->sampleRate > 0)) {
        return CaptureRefusal::noInputDevice;
    }
    try {
        return std::make_shared<platform::audio::PCMConverter>(*inputFormat,
                                                               AudioFormat::monoFloat(dictationSampleRate));
    } catch (const platform::audio::AudioError&) {
        return CaptureRefusal::unsupportedFormat;
    }
}

}  // namespace talvero
