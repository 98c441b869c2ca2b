#pragma once
// Why a recording could not start. The messages are shown to the user.

#include <stdexcept>
#include <string>

namespace talvero {

// A microphone that would not give sound: which one and why. `microphone`
// is what the user calls it (empty when it cannot be told); `reason` the
// sound server's words.
inline std::string microphoneCaptureProblem(const std::string& microphone, const std::string& reason) {
    const std::string which = microphone.empty() ? std::string("the microphone") : "\"" + microphone + "\"";
    return "Could not record from " + which + ": " + reason + ".";
}
// What to do about it.
inline constexpr const char* microphoneCaptureWayOut =
    "Check that it is plugged in and not muted, or choose another microphone in Settings (Quick start).";
// What to do about a sound server that answers but gives a recording no sound.
inline constexpr const char* soundServerRestartWayOut =
    "Restart the sound server and its session manager (for example \u201Csystemctl --user restart pipewire "
    "wireplumber pipewire-pulse\u201D or \u201Cpulseaudio -k\u201D), then try again.";
// A sound server that took the question and gave no answer in time, and the way out.
inline constexpr const char* soundServerNotAnsweringProblem =
    "The sound server is not answering: it may be stopped or stuck, so the microphone cannot be used. "
    "Restart it (for example \u201Csystemctl --user restart pipewire-pulse\u201D or \u201Cpulseaudio -k\u201D); "
    "Talvero Vurer keeps asking and uses it as soon as it answers.";

class RecorderError : public std::runtime_error {
public:
    enum class Code { engineFailed, noInputDevice, unsupportedFormat, permissionDenied, notAnswering, noAudio, notLinked };

    static RecorderError engineFailed(const std::string& message) {
        return {Code::engineFailed, "Audio engine failed: " + message};
    }
    // The capture would not run on the microphone (no sound arrived, the stream failed).
    static RecorderError captureFailed(const std::string& microphone, const std::string& reason) {
        return {Code::engineFailed, microphoneCaptureProblem(microphone, reason) + " " + microphoneCaptureWayOut};
    }
    // The stream started, but its microphone sent no audio.
    static RecorderError noAudio(const std::string& microphone, const std::string& reason) {
        return {Code::noAudio, microphoneCaptureProblem(microphone, reason) + " " + microphoneCaptureWayOut};
    }
    // The server answers but never connected the stream to the microphone
    // (its session manager is not running): no sound came, as with a source
    // that sends none, but the cause and the way out are the server's.
    static RecorderError notLinked(const std::string& microphone, const std::string& reason) {
        return {Code::notLinked, microphoneCaptureProblem(microphone, reason) + " " + soundServerRestartWayOut};
    }
    static RecorderError noInputDevice() {
        return {Code::noInputDevice, "No microphone is available. Connect an input and try again."};
    }
    static RecorderError notAnswering() { return {Code::notAnswering, soundServerNotAnsweringProblem}; }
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
