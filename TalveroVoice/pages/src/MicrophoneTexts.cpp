#include "talvero/pages/MicrophoneTexts.h"

namespace talvero::pages {

using Mic = PermissionsCenter::MicrophoneState;

namespace {

constexpr const char* kChosen =
    "Talvero Vurer records from the sound server\u2019s default input, or from the microphone picked in "
    "Settings \u203A Quick start.";

}  // namespace

MicrophoneHelp microphoneHelp(Mic state, bool soundSettings) {
    switch (state) {
        case Mic::granted:
            if (soundSettings) {
                return {"Talvero Vurer can hear you.",
                        std::string(kChosen) + " Unmute it and set its level in the sound settings.",
                        MicrophoneAction::openSoundSettings};
            }
            return {"Talvero Vurer can hear you.",
                    std::string(kChosen) +
                        " This computer has no sound settings program: unmute the microphone and set its level "
                        "with \u201Cwpctl\u201D or \u201Cpactl\u201D, or install pavucontrol.",
                    MicrophoneAction::none};
        case Mic::notDetermined:
            return {"No sound server is running.",
                    "Start PipeWire or PulseAudio (for example \u201Csystemctl --user start pipewire-pulse\u201D), "
                    "then check again. Talvero Vurer then records from its default input, or from the microphone "
                    "picked in Settings \u203A Quick start.",
                    MicrophoneAction::checkAgain};
        case Mic::denied:
            return {"The sound server refused this application\u2019s connection.",
                    "Run Talvero Vurer as the user logged in to the desktop, whose sound server it is, then check "
                    "again.",
                    MicrophoneAction::checkAgain};
    }
    return {};
}

std::string microphoneCheckedStatus(Mic state, const std::string& time) {
    switch (state) {
        case Mic::granted: return "Talvero Vurer can hear you.";
        case Mic::notDetermined: return "Checked at " + time + ": no sound server is running.";
        case Mic::denied: return "Checked at " + time + ": the sound server refused the connection.";
    }
    return {};
}

}  // namespace talvero::pages
