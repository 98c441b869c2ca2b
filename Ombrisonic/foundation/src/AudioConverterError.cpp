/*
 * Builds the converter's exceptions through one factory per failure kind, each pairing a code with
 * a fixed message so that callers can branch on the code and log the text.
 */
#include "ombrisonic/foundation/AudioConverterError.h"

#include <fmt/format.h>

namespace ombrisonic {

AudioConverterError::AudioConverterError(Code code, const std::string& description)
    : std::runtime_error(description), code_(code) {}

// The reason is optional: without one the message ends in "Unknown error", while underlying_ stays
// empty so the two cases can be told apart.
AudioConverterError AudioConverterError::conversionFailed(std::optional<std::string> underlying) {
    AudioConverterError error(Code::conversionFailed,
                              "Audio conversion failed: " + (underlying ? *underlying : std::string("Unknown error")));
    // Moved only now, because the message above is built from the same string.
    error.underlying_ = std::move(underlying);
    return error;
}

AudioConverterError AudioConverterError::sampleBufferCopyFailed(std::int32_t status) {
    AudioConverterError error(Code::sampleBufferCopyFailed,
                              fmt::format("Failed to copy samples from CMSampleBuffer (status: {})", status));
    // Kept as a number as well, so callers need not parse it out of the message.
    error.status_ = status;
    return error;
}

AudioConverterError AudioConverterError::failedToCreateConverter() {
    return AudioConverterError(Code::failedToCreateConverter, "Failed to create audio converter");
}

AudioConverterError AudioConverterError::failedToCreateBuffer() {
    return AudioConverterError(Code::failedToCreateBuffer, "Failed to create conversion buffer");
}

AudioConverterError AudioConverterError::sampleBufferFormatMissing() {
    return AudioConverterError(Code::sampleBufferFormatMissing,
                               "Sample buffer is missing a valid audio format description.");
}

AudioConverterError AudioConverterError::failedToCreateSourceFormat() {
    return AudioConverterError(Code::failedToCreateSourceFormat,
                               "Failed to create a source audio format description for CMSampleBuffer.");
}

}  // namespace ombrisonic
