#pragma once
// Why a recording could not start. The messages are shown to the user.

#include <stdexcept>
#include <string>

namespace talvero {

class RecorderError : public std::runtime_error {
public:
    enum class Code { engineFailed, noInputDevice, unsupportedFormat, permissionDenied };

    static RecorderError engineFailed(const std::string& message) {
        return {Code::engineFailed, "Audio engine failed: " + message};
    }
    static RecorderError noInputDevice() {
        return {Code::noInputDevice, "No microphone is available. Connect an input and try again."};
    }
    static RecorderError unsupportedFormat() {
        return {Code::unsupportedFormat, "The microphone format could not be converted for transcription."};
    }
    static RecorderError permissionDenied() {
        return {Code::permissionDenied,
                "Microphone access is off. Allow this application to use the microphone in your sound settings."};
    }

    Code code() const noexcept { return code_; }

private:
    RecorderError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
    Code code_;
};

}  // namespace talvero
