/*
 * Builds the engines' errors through one factory per code. The constructor stores the bare payload
 * or the two counts for callers to inspect, and hands the full sentence to std::runtime_error for
 * what().
 */
#include "ombrisonic/tts/chatterbox/ChatterboxError.h"

#include "ombrisonic/tts/chatterbox/ChatterboxConstants.h"

#include <fmt/format.h>

#include <utility>

namespace ombrisonic {

ChatterboxError::ChatterboxError(Code code, std::string payload, std::int64_t tokens, std::int64_t max,
                                 const std::string& description)
    : std::runtime_error(description), code_(code), payload_(std::move(payload)), tokens_(tokens), max_(max) {}

// The payload keeps the message without the prefix: "timeout" stays "timeout", while what() reads
// "Chatterbox download failed: timeout". The other factories that take a message work alike.
ChatterboxError ChatterboxError::downloadFailed(const std::string& message) {
    return {Code::downloadFailed, message, 0, 0, "Chatterbox download failed: " + message};
}

ChatterboxError ChatterboxError::modelNotFound(const std::string& message) {
    return {Code::modelNotFound, message, 0, 0, "Chatterbox model not found: " + message};
}

ChatterboxError ChatterboxError::malformedAsset(const std::string& message) {
    return {Code::malformedAsset, message, 0, 0, "Chatterbox asset is malformed: " + message};
}

// The payload is the language code alone; frontendWord appears just in the sentence, which lists
// the supported codes so that the caller sees the alternatives.
ChatterboxError ChatterboxError::unsupportedLanguage(const std::string& code, const std::string& frontendWord) {
    // The set is ordered, so the list reads sorted.
    std::string supported;
    for (const auto& language : ChatterboxConstants::supportedLanguages()) {
        if (!supported.empty()) supported += ", ";
        supported += language;
    }
    return {Code::unsupportedLanguage, code, 0, 0,
            "Chatterbox language '" + code + "' is not supported by the " + frontendWord +
                " frontend yet (needs language-specific text preprocessing). Supported: " + supported};
}

// The payload stays empty; tokens and max carry the facts, so a caller can work out how far to
// shorten the text without parsing the sentence.
ChatterboxError ChatterboxError::textTooLong(std::int64_t tokens, std::int64_t max) {
    return {Code::textTooLong, {}, tokens, max,
            fmt::format("Text tokenizes to {} BPE tokens but the usable budget is {} (the prefill window minus "
                        "the voice's conditioning); split the text",
                        tokens, max)};
}

ChatterboxError ChatterboxError::generationTooLong(std::int64_t tokens, std::int64_t max) {
    // Reckons 25 speech tokens to a second of audio. The conversion to double keeps the fraction:
    // a budget of 310 gives 12.4 s.
    const double seconds = static_cast<double>(max) / 25.0;
    return {Code::generationTooLong, {}, tokens, max,
            fmt::format("Generated {} speech tokens but the usable budget is {} \u2248 {:.1f} s of audio (the flow "
                        "bucket minus the voice's prompt tokens); split the text or load "
                        "ChatterboxNanoOutputCapacity.extended (Nano only)",
                        tokens, max, seconds)};
}

ChatterboxError ChatterboxError::processingFailed(const std::string& message) {
    return {Code::processingFailed, message, 0, 0, "Chatterbox synthesis failed: " + message};
}

}  // namespace ombrisonic
