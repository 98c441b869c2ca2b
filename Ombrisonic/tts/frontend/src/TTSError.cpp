/*
 * Builds the text-to-speech errors: a factory pairs a code with the raw message or model name as
 * payload and puts the same string into a readable sentence for what(), so a handler can branch on
 * the code and reuse the payload without parsing text.
 */
#include "ombrisonic/tts/frontend/TTSError.h"

#include <utility>

namespace ombrisonic {

TTSError::TTSError(Code code, std::string payload, const std::string& description)
    : std::runtime_error(description), code_(code), payload_(std::move(payload)) {}

TTSError TTSError::downloadFailed(const std::string& message) {
    return {Code::downloadFailed, message, "Download failed: " + message};
}

TTSError TTSError::corruptedModel(const std::string& modelName) {
    return {Code::corruptedModel, modelName, "Model " + modelName + " is corrupted"};
}

TTSError TTSError::modelNotFound(const std::string& modelName) {
    return {Code::modelNotFound, modelName, "Model " + modelName + " not found"};
}

TTSError TTSError::processingFailed(const std::string& message) {
    return {Code::processingFailed, message, "Processing failed: " + message};
}

}  // namespace ombrisonic
