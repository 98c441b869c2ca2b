/*
 * Builds the message shown when a recording or live listening stops by itself. The microphone
 * state picks the cause and the remedy, while `live` picks the opening, the closing advice and
 * whether a transcript is promised. The promise is one fixed sentence, so it can be cut out again
 * when no transcript comes of it.
 */
#include "talvero/RecordingInterruption.h"

namespace talvero {

namespace {

// Starts with a space because it is appended to a finished sentence. Building and removing must
// share this exact text, or the removal finds nothing.
constexpr const char* transcribedPromise = " What was said before it is transcribed.";

}  // namespace

std::string interruptionExplanation(PermissionsCenter::MicrophoneState microphone, bool soundSettings, bool live) {
    using Mic = PermissionsCenter::MicrophoneState;
    const std::string what = live ? "Live listening stopped: " : "The recording stopped: ";
    // Live listening makes no such promise, so `interruptionWithoutTranscript` returns its
    // messages unchanged.
    const std::string kept = live ? "" : transcribedPromise;
    const std::string again = live ? " Live listening starts again by itself once a microphone works."
                                   : " Then press record again.";
    switch (microphone) {
        case Mic::notDetermined:
            return what + "the sound server stopped." + kept +
                   " Start PipeWire or PulseAudio again (for example \u201Csystemctl --user start pipewire-pulse\u201D)." +
                   again;
        case Mic::notAnswering:
            return what + "the sound server stopped answering." + kept +
                   " Restart it (for example \u201Csystemctl --user restart pipewire-pulse\u201D or "
                   "\u201Cpulseaudio -k\u201D)." + again;
        case Mic::noInput:
            // The one case that uses `soundSettings`: it is passed on to choose the wording for
            // where a microphone is turned on.
            return what + "its microphone was removed, and the sound server has no other input." + kept +
                   " Plug in a microphone, or turn one on " + PermissionsCenter::microphoneSwitchPlace(soundSettings) +
                   "." + again;
        case Mic::denied:
            return what + "the sound server refused the connection." + kept +
                   " Run Talvero Vurer as the user logged in to the desktop, whose sound server it is." + again;
        case Mic::silent:
            return what + "its microphone sends no sound." + kept +
                   " Check that it is plugged in and not muted, or pick another one in Settings \u203A Quick start." +
                   again;
        case Mic::notLinked:
            return what + "the sound server connected it to no microphone." + kept +
                   " Restart the sound server and its session manager (for example \u201Csystemctl --user restart "
                   "pipewire wireplumber pipewire-pulse\u201D)." + again;
        // A working microphone now means the one in use went away, which the text after the switch
        // explains. That text has its own ending instead of `again`, since there is nothing to
        // repair first.
        case Mic::granted: break;
    }
    return what + "its microphone was removed or changed." + kept +
           (live ? " Live listening starts again by itself." : " Press record again to use the sound server\u2019s default input.");
}

// Erasing the sentence with its leading space leaves the spacing right: "stopped. What was said
// before it is transcribed. Start" becomes "stopped. Start". Text without the promise comes back
// as it was.
std::string interruptionWithoutTranscript(const std::string& explanation) {
    std::string text = explanation;
    const std::string promise = transcribedPromise;
    if (const auto at = text.find(promise); at != std::string::npos) text.erase(at, promise.size());
    return text;
}

}  // namespace talvero
