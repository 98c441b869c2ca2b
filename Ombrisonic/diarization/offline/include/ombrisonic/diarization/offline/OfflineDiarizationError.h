/*
 * Carries a failure as a machine-readable kind, a detail text and a full message. The constructor
 * is private and objects come from the named factories, which keeps each kind paired with its own
 * message prefix. Callers can catch it as std::runtime_error or branch on kind().
 */
#pragma once
// The error of the whole-recording diarizer. what() is the fixed English
// description followed by the detail.

#include <stdexcept>
#include <string>

namespace ombrisonic {

class OfflineDiarizationError : public std::runtime_error {
public:
    enum class Kind {
        modelNotLoaded,
        invalidConfiguration,
        invalidBatchSize,
        processingFailed,
        exportFailed,
        invalidSpan,
        noSpeechDetected,
    };

    // The braced return calls the private constructor implicitly; marking that constructor
    // explicit would stop all of the factories from compiling.
    static OfflineDiarizationError modelNotLoaded(const std::string& detail) {
        return {Kind::modelNotLoaded, "Model not loaded: ", detail};
    }
    static OfflineDiarizationError invalidConfiguration(const std::string& detail) {
        return {Kind::invalidConfiguration, "Invalid configuration: ", detail};
    }
    static OfflineDiarizationError invalidBatchSize(const std::string& detail) {
        return {Kind::invalidBatchSize, "Invalid batch size: ", detail};
    }
    static OfflineDiarizationError processingFailed(const std::string& detail) {
        return {Kind::processingFailed, "Processing failed: ", detail};
    }
    static OfflineDiarizationError exportFailed(const std::string& detail) {
        return {Kind::exportFailed, "Failed to export data: ", detail};
    }
    static OfflineDiarizationError invalidSpan(const std::string& detail) {
        return {Kind::invalidSpan, "Invalid span: ", detail};
    }
    // Takes no detail, so its prefix has no colon and is the whole message.
    static OfflineDiarizationError noSpeechDetected() {
        return {Kind::noSpeechDetected, "No speech detected in audio", ""};
    }

    Kind kind() const noexcept { return kind_; }
    // Empty for noSpeechDetected.
    const std::string& detail() const noexcept { return detail_; }

private:
    OfflineDiarizationError(Kind kind, const std::string& prefix, const std::string& detail)
        : std::runtime_error(prefix + detail), kind_(kind), detail_(detail) {}

    Kind kind_;
    // Kept apart from the message so that callers can read the detail without cutting off the
    // prefix. detail() returns a reference to it, valid only while this object lives.
    std::string detail_;
};

}  // namespace ombrisonic
