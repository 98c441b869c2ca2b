#pragma once
// What the microphone rows say and offer (the guide's and Settings'): how the
// sound server answered, how the microphone is chosen on this computer or what
// to do, and a button only where it does something the user sees. Pure.

#include "talvero/PermissionsCenter.h"

#include <string>

namespace talvero::pages {

enum class MicrophoneAction {
    none,
    openSoundSettings,  // the desktop's sound settings program (only while the microphone works)
    checkAgain,         // asks the sound server again; the row then says what it found and when
};

struct MicrophoneHelp {
    std::string status;  // one line: how the server answered
    std::string how;     // how the microphone is chosen here, or what to do
    MicrophoneAction action = MicrophoneAction::none;
    // The sound settings program helps here (the server answers): the guide
    // offers it beside its own check.
    bool soundSettingsHelp = false;
    friend bool operator==(const MicrophoneHelp&, const MicrophoneHelp&) = default;
};

// `soundSettings`: the desktop has a sound settings program to open.
MicrophoneHelp microphoneHelp(PermissionsCenter::MicrophoneState state, bool soundSettings);

// The tray icon's tooltip: the application's name, and while the microphone
// cannot be used what is wrong and what to do (the tray's menu shows the
// status line of microphoneHelp).
std::string microphoneTrayTooltip(PermissionsCenter::MicrophoneState state, bool soundSettings);

// The status after a check the user asked for, with its time ("2:02:31 PM").
std::string microphoneCheckedStatus(PermissionsCenter::MicrophoneState state, const std::string& time);

}  // namespace talvero::pages
