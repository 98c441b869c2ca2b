#pragma once
// The dictation items shared by the window's "Dictation" menu and the tray
// menu: labels by recording state, the enabled rule of "Cancel Recording",
// the live-listening item (the tray's status line is in LiveStartNotice.h),
// and what each item does. Pure functions over the state; actions go
// through ShellOperations. Main thread only.

#include "talvero/RecordingState.h"
#include "talvero/pages/ShellOperations.h"

#include <string>
#include <string_view>

namespace talvero {
class SettingsStore;
}

namespace talvero::pages {

enum class MenuKind { commands, tray };

// "Start Dictation", "Stop and Transcribe" (tray: "Stop Dictation") or "Cancel Transcription".
std::string_view dictationItemLabel(RecordingState::Kind state, MenuKind menu);
// Enabled in requestingPermission, recording and transcribing only.
bool cancelRecordingEnabled(RecordingState::Kind state);
std::string_view liveItemLabel(bool isLiveListening);

// The first item: start, stop-and-transcribe or cancel, by state.
void performDictationItem(RecordingState::Kind state, const ShellOperations& operations);
// Stops live listening (stored off, with the cue), or stores live mode on and then starts it.
void performLiveItem(bool isLiveListening, SettingsStore& settings, const ShellOperations& operations);

}  // namespace talvero::pages
