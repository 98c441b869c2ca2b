/*
 * Turns each LuxTTS failure into an exception through a named factory. A factory hands the
 * constructor a code, a payload, the underlying cause if there is one, and a finished sentence
 * that becomes what(). A handler can therefore branch on the code and its parts without parsing
 * the message.
 */
#include "ombrisonic/tts/luxtts/LuxTtsError.h"

#include <utility>

namespace ombrisonic {

LuxTtsError::LuxTtsError(Code code, std::string payload, std::string underlying, const std::string& description)
    : std::runtime_error(description), code_(code), payload_(std::move(payload)), underlying_(std::move(underlying)) {}

LuxTtsError LuxTtsError::downloadFailed(const std::string& message) {
    return {Code::downloadFailed, message, {}, "LuxTTS model download failed: " + message};
}

LuxTtsError LuxTtsError::modelFileNotFound(const std::string& path) {
    return {Code::modelFileNotFound, path, {}, "LuxTTS model file not found: " + path};
}

LuxTtsError LuxTtsError::corruptedModel(const std::string& name, const std::string& underlying) {
    // The cause is stored as a field of its own as well as written into the sentence.
    return {Code::corruptedModel, name, underlying, "LuxTTS model " + name + " failed to load: " + underlying};
}

LuxTtsError LuxTtsError::tokenizerFailed(const std::string& message) {
    return {Code::tokenizerFailed, message, {}, "LuxTTS tokenizer failure: " + message};
}

LuxTtsError LuxTtsError::invalidPromptAudio(const std::string& message) {
    return {Code::invalidPromptAudio, message, {}, "LuxTTS prompt audio invalid: " + message};
}

LuxTtsError LuxTtsError::inputTooLong(const std::string& message) {
    return {Code::inputTooLong, message, {}, "LuxTTS input exceeds the fixed CoreML shape bucket: " + message};
}

// Takes both counts as given and does not compare them. With 40 and 50 the sentence says features
// length 40 < token count 50.
LuxTtsError LuxTtsError::degenerateDuration(std::int64_t featuresLength, std::int64_t tokensCount) {
    LuxTtsError error{Code::degenerateDuration, {}, {},
                      "LuxTTS duration estimate is degenerate: features length " + std::to_string(featuresLength) +
                          " < token count " + std::to_string(tokensCount) +
                          " yields < 1 frame per token, which would collapse every frame onto the pad slot (prompt "
                          "too short or too many tokens)"};
    // The constructor has no parameters for the counts, so they are set on a named local before it
    // is returned.
    error.featuresLength_ = featuresLength;
    error.tokensCount_ = tokensCount;
    return error;
}

LuxTtsError LuxTtsError::inferenceFailed(const std::string& stage, const std::string& underlying) {
    // The stage is the payload here, so it can be told apart from the cause.
    return {Code::inferenceFailed, stage, underlying, "LuxTTS inference failed at " + stage + ": " + underlying};
}

LuxTtsError LuxTtsError::notInitialized() {
    return {Code::notInitialized, {}, {}, "LuxTTS is not initialized. Call initialize() first."};
}

}  // namespace ombrisonic
