/*
 * Gives each kind of streaming failure a code, a readable what() text and, where there is one, the
 * bare detail without its prefix. The factories pair code and wording, and error recovery in the
 * manager switches on the code alone.
 */
#include "ombrisonic/asr/streaming/SlidingWindowAsrError.h"

#include <utility>

namespace ombrisonic {

SlidingWindowAsrError::SlidingWindowAsrError(Code code, const std::string& description,
                                             std::optional<std::string> detail)
    : std::runtime_error(description), code_(code), detail_(std::move(detail)) {}

SlidingWindowAsrError SlidingWindowAsrError::streamAlreadyExists(AudioSource source) {
    // The name is used twice, inside the message and on its own as the detail.
    const std::string name(toString(source));
    return {Code::streamAlreadyExists, "A stream already exists for source: " + name, name};
}

SlidingWindowAsrError SlidingWindowAsrError::audioBufferProcessingFailed(const std::string& underlyingDescription) {
    return {Code::audioBufferProcessingFailed, "Audio buffer processing failed: " + underlyingDescription,
            underlyingDescription};
}

// An underlying text "bad format" gives what() "Audio conversion failed: bad format" and the
// detail "bad format", so a caller need not cut the prefix off.
SlidingWindowAsrError SlidingWindowAsrError::audioConversionFailed(const std::string& underlyingDescription) {
    return {Code::audioConversionFailed, "Audio conversion failed: " + underlyingDescription, underlyingDescription};
}

SlidingWindowAsrError SlidingWindowAsrError::modelProcessingFailed(const std::string& underlyingDescription) {
    return {Code::modelProcessingFailed, "Model processing failed: " + underlyingDescription, underlyingDescription};
}

SlidingWindowAsrError SlidingWindowAsrError::invalidConfiguration(const std::string& message) {
    return {Code::invalidConfiguration, "Invalid configuration: " + message, message};
}

SlidingWindowAsrError SlidingWindowAsrError::modelsNotLoaded() {
    // There is no underlying cause to pass on, so the detail stays empty.
    return {Code::modelsNotLoaded, "ASR models have not been loaded", std::nullopt};
}

SlidingWindowAsrError SlidingWindowAsrError::bufferOverflow() {
    return {Code::bufferOverflow, "Audio buffer overflow occurred", std::nullopt};
}

}  // namespace ombrisonic
