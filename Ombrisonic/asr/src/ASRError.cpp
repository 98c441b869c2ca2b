/*
 * Builds the errors raised by the recognizer, each carrying a code, a readable description and,
 * where there is more to tell, the raw detail and a file path. Callers go through the named
 * factories, which compose the description and pass the pieces to one constructor. The description
 * becomes the what() text of std::runtime_error.
 */
#include "ombrisonic/asr/ASRError.h"

#include <utility>

namespace ombrisonic {

ASRError::ASRError(Code code, const std::string& description, std::optional<std::string> detail,
                   std::optional<std::string> path)
    : std::runtime_error(description), code_(code), detail_(std::move(detail)), path_(std::move(path)) {}

// The cause is stored twice: with a prefix for what() and bare as the detail. The message "x"
// gives "ASR processing failed: x" and the detail "x".
ASRError ASRError::processingFailed(const std::string& message) {
    return {Code::processingFailed, "ASR processing failed: " + message, message};
}

// No prefix is added, so description and detail are the same text.
ASRError ASRError::unsupportedPlatform(const std::string& message) {
    return {Code::unsupportedPlatform, message, message};
}

ASRError ASRError::streamingConversionFailed(const std::string& underlyingDescription) {
    return {Code::streamingConversionFailed, "Streaming audio conversion failed: " + underlyingDescription,
            underlyingDescription};
}

// The path is part of the description and is also kept as its own field, so a caller need not
// parse it out.
ASRError ASRError::fileAccessFailed(const std::string& path, const std::string& underlyingDescription) {
    return {Code::fileAccessFailed, "Failed to access audio file at " + path + ": " + underlyingDescription,
            underlyingDescription, path};
}

ASRError ASRError::encoderInstantiationFailed(const std::string& message) {
    return {Code::encoderInstantiationFailed, "Encoder ANE program failed to instantiate: " + message, message};
}

ASRError ASRError::notInitialized() {
    return {Code::notInitialized, "AsrManager not initialized. Call initialize() first."};
}

ASRError ASRError::invalidAudioData() {
    return {Code::invalidAudioData, "Invalid audio data provided. Must be at least 300ms of 16kHz audio."};
}

ASRError ASRError::modelLoadFailed() {
    return {Code::modelLoadFailed, "Failed to load Parakeet CoreML models."};
}

ASRError ASRError::modelCompilationFailed() {
    return {Code::modelCompilationFailed, "CoreML model compilation failed after recovery attempts."};
}

}  // namespace ombrisonic
