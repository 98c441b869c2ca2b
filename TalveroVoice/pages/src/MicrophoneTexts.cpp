/*
 * Holds the user-facing words for the microphone states: a status with advice and an action, a
 * tray tooltip, and the result line of a check. The tooltip is put together from the same status
 * and advice, while the check line has its own shorter wording. The advice depends on whether a
 * sound settings program exists, so that the user is not sent to one that is missing. A new state
 * needs a case in both switches.
 */
#include "talvero/pages/MicrophoneTexts.h"

namespace talvero::pages {

using Mic = PermissionsCenter::MicrophoneState;

namespace {

// Shared opening of both granted texts; what follows it depends on whether the sound settings can
// be opened.
constexpr const char* kChosen =
    "Talvero Vurer records from the sound server\u2019s default input, or from the microphone picked in "
    "Settings \u203A Quick start.";
constexpr const char* kNoSettingsProgram =
    "This computer has no sound settings program: unmute the microphone and set its level with \u201Cwpctl\u201D or "
    "\u201Cpactl\u201D, or install pavucontrol.";

}  // namespace

// The last value of the result follows soundSettings for granted, noInput and silent, and is false
// for the others, whose remedy lies with the sound server or the user session and not with a sound
// settings program.
MicrophoneHelp microphoneHelp(Mic state, bool soundSettings) {
    switch (state) {
        case Mic::granted:
            // Granted still carries advice, because the user may want to unmute or change the
            // level. With a settings program the action opens it; without one there is no action
            // and the text names command-line tools instead.
            if (soundSettings) {
                return {"Talvero Vurer can hear you.",
                        std::string(kChosen) + " Unmute it and set its level in the sound settings.",
                        MicrophoneAction::openSoundSettings, true};
            }
            return {"Talvero Vurer can hear you.", std::string(kChosen) + " " + kNoSettingsProgram,
                    MicrophoneAction::none, false};
        case Mic::noInput: {
            // The place to turn a microphone on is worded elsewhere from the same flag, so this
            // sentence and the silent one below name the same place.
            const std::string where = PermissionsCenter::microphoneSwitchPlace(soundSettings);
            return {"No microphone is connected.",
                    "The sound server is running but has no input to record from. Plug in a microphone, or turn one "
                    "on " + where + "; Talvero Vurer uses it as soon as it appears.",
                    MicrophoneAction::checkAgain, soundSettings};
        }
        // Despite its name, this state is presented as no sound server running, not as a
        // permission question still open.
        case Mic::notDetermined:
            return {"No sound server is running.",
                    "Start PipeWire or PulseAudio (for example \u201Csystemctl --user start pipewire-pulse\u201D); "
                    "Talvero Vurer finds it by itself, then records from its default input, or from the microphone "
                    "picked in Settings \u203A Quick start.",
                    MicrophoneAction::checkAgain, false};
        case Mic::notAnswering:
            return {"The sound server is not answering.",
                    "It may be stopped or stuck. Restart it (for example \u201Csystemctl --user restart "
                    "pipewire-pulse\u201D or \u201Cpulseaudio -k\u201D); Talvero Vurer keeps asking and uses it as "
                    "soon as it answers.",
                    MicrophoneAction::checkAgain, false};
        // Here the microphone is listed but gave only silence, so the advice begins with plug and
        // mute and comes to restarting the server last.
        case Mic::silent:
            return {"No sound is coming from the microphone.",
                    "The sound server has it, but only silence came from it when Talvero Vurer listened. Check "
                    "that it is plugged in and not muted, or pick another one in Settings \u203A Quick start or " +
                        PermissionsCenter::microphoneSwitchPlace(soundSettings) +
                        "; if it is, restart the sound server and its session manager. Then check again.",
                    MicrophoneAction::checkAgain, soundSettings};
        // Differs from silent in that the server links no recording to the microphone, so the
        // advice goes straight to restarting the server and its session manager.
        case Mic::notLinked:
            return {"The sound server connects no recording to the microphone.",
                    "It answers and lists the microphone, but links nothing to it, as when its session manager is "
                    "not running. Restart the sound server and its session manager (for example \u201Csystemctl "
                    "--user restart pipewire wireplumber pipewire-pulse\u201D); Talvero Vurer uses the microphone "
                    "as soon as the server links it.",
                    MicrophoneAction::checkAgain, false};
        // The refusal comes from the sound server, so the advice is about which user runs the
        // application.
        case Mic::denied:
            return {"The sound server refused this application\u2019s connection.",
                    "Run Talvero Vurer as the user logged in to the desktop, whose sound server it is, then check "
                    "again.",
                    MicrophoneAction::checkAgain, false};
    }
    // Reached only by a value outside the listed states; the help is then empty.
    return {};
}

std::string microphoneTrayTooltip(Mic state, bool soundSettings) {
    // A working microphone leaves just the name; the advice that granted also has would be noise
    // in a tooltip.
    if (state == Mic::granted) return "Talvero Vurer";
    const MicrophoneHelp help = microphoneHelp(state, soundSettings);
    return "Talvero Vurer \u2014 " + help.status + " " + help.how;
}

// The time is inserted as given: noInput with "14:05" reads "Checked at 14:05: no microphone is
// connected." Granted ignores the time.
std::string microphoneCheckedStatus(Mic state, const std::string& time) {
    switch (state) {
        case Mic::granted: return "Talvero Vurer can hear you.";
        case Mic::noInput: return "Checked at " + time + ": no microphone is connected.";
        case Mic::notDetermined: return "Checked at " + time + ": no sound server is running.";
        case Mic::denied: return "Checked at " + time + ": the sound server refused the connection.";
        case Mic::notAnswering: return "Checked at " + time + ": the sound server is not answering.";
        case Mic::silent: return "Checked at " + time + ": no sound is coming from the microphone.";
        case Mic::notLinked: return "Checked at " + time + ": the sound server connects no recording to the microphone.";
    }
    return {};
}

}  // namespace talvero::pages
