#pragma once
// Errors of the sliding-window recognizer and its session. what() is the fixed description.

#include "ombrisonic/foundation/AudioSource.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace ombrisonic {

class SlidingWindowAsrError : public std::runtime_error {
public:
    enum class Code {
        streamAlreadyExists,
        audioBufferProcessingFailed,
        audioConversionFailed,
        modelProcessingFailed,
        invalidConfiguration,
        modelsNotLoaded,
        bufferOverflow,
    };

    static SlidingWindowAsrError streamAlreadyExists(AudioSource source);
    // The wrapped error's description follows the fixed prefix.
    static SlidingWindowAsrError audioBufferProcessingFailed(const std::string& underlyingDescription);
    static SlidingWindowAsrError audioConversionFailed(const std::string& underlyingDescription);
    static SlidingWindowAsrError modelProcessingFailed(const std::string& underlyingDescription);
    static SlidingWindowAsrError invalidConfiguration(const std::string& message);
    static SlidingWindowAsrError modelsNotLoaded();
    static SlidingWindowAsrError bufferOverflow();

    Code code() const noexcept { return code_; }
    // The source, wrapped description or message of the cases that carry one.
    const std::optional<std::string>& detail() const noexcept { return detail_; }

private:
    SlidingWindowAsrError(Code code, const std::string& description, std::optional<std::string> detail);

    Code code_;
    std::optional<std::string> detail_;
};

}  // namespace ombrisonic
