/*
 * Builds the module's exceptions through one factory per failure kind, each pairing a code with a
 * fixed text prefix.
 */
#include "ombrisonic/asr/cohere/CohereAsrError.h"

#include <utility>

namespace ombrisonic {

// what() carries the prefixed text while message_ keeps the bare one. The base class is
// initialised first, so message is read for the concatenation before it is moved from.
CohereAsrError::CohereAsrError(Code code, const std::string& prefix, std::string message)
    : std::runtime_error(prefix + message), code_(code), message_(std::move(message)) {}

CohereAsrError CohereAsrError::modelNotFound(const std::string& message) {
    return {Code::modelNotFound, "Model not found: ", message};
}
CohereAsrError CohereAsrError::encodingFailed(const std::string& message) {
    return {Code::encodingFailed, "Encoding failed: ", message};
}
CohereAsrError CohereAsrError::decodingFailed(const std::string& message) {
    return {Code::decodingFailed, "Decoding failed: ", message};
}
CohereAsrError CohereAsrError::invalidInput(const std::string& message) {
    return {Code::invalidInput, "Invalid input: ", message};
}
CohereAsrError CohereAsrError::generationFailed(const std::string& message) {
    return {Code::generationFailed, "Generation failed: ", message};
}

}  // namespace ombrisonic
