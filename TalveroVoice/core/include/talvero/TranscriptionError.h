#pragma once
// Why the transcription engine could not produce text. The messages are
// shown to the user as they are.

#include <stdexcept>
#include <string>

namespace talvero {

class TranscriptionError : public std::runtime_error {
public:
    enum class Code { modelNotInstalled, notLoaded, emptyAudio };

    // `modelName` followed by " is not installed yet. Open Models to install it first."
    static TranscriptionError modelNotInstalled(const std::string& modelName) {
        return {Code::modelNotInstalled, modelName + " is not installed yet. Open Models to install it first."};
    }
    static TranscriptionError notLoaded() {
        return {Code::notLoaded, "The transcription model could not be loaded."};
    }
    static TranscriptionError emptyAudio() {
        return {Code::emptyAudio, "The recording was empty. Check your microphone and try again."};
    }

    Code code() const noexcept { return code_; }

private:
    TranscriptionError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
    Code code_;
};

}  // namespace talvero
