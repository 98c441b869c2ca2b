/*
 * Maps the recording state and the live listening flag to menu labels, and carries out the chosen
 * item through the shell's operations. Labels and actions switch over the same groups of states,
 * so a change to one grouping needs the same change in the other, or an item would do something
 * its label does not say.
 */
#include "talvero/pages/MenuModel.h"

#include "talvero/SettingsStore.h"

namespace talvero::pages {

std::string_view dictationItemLabel(RecordingState::Kind state, MenuKind menu) {
    switch (state) {
        case RecordingState::Kind::idle:
        case RecordingState::Kind::failed:
            return "Start Dictation";
        case RecordingState::Kind::recording:
            return menu == MenuKind::commands ? "Stop and Transcribe" : "Stop Dictation";
        // Waiting for permission shares the cancel label with transcribing, since
        // performDictationItem cancels in both.
        case RecordingState::Kind::requestingPermission:
        case RecordingState::Kind::transcribing:
            return "Cancel Transcription";
    }
    return "Start Dictation";
}

bool cancelRecordingEnabled(RecordingState::Kind state) {
    // Enabled while permission is requested, while recording and while transcribing; after a
    // failure nothing is left running to cancel.
    return state != RecordingState::Kind::idle && state != RecordingState::Kind::failed;
}

std::string_view liveItemLabel(bool isLiveListening) {
    return isLiveListening ? "Stop Live Listening" : "Start Live Listening";
}

void performDictationItem(RecordingState::Kind state, const ShellOperations& operations) {
    switch (state) {
        case RecordingState::Kind::idle:
        case RecordingState::Kind::failed:
            // A failed state starts afresh just like idle, matching the "Start Dictation" label.
            callIfSet(operations.toggleDictation);
            break;
        case RecordingState::Kind::recording:
            callIfSet(operations.stopRecording);
            break;
        case RecordingState::Kind::requestingPermission:
        case RecordingState::Kind::transcribing:
            callIfSet(operations.cancelDictation);
            break;
    }
}

void performLiveItem(bool isLiveListening, SettingsStore& settings, const ShellOperations& operations) {
    if (isLiveListening) {
        callIfSet(operations.stopLiveListening, true, true);
        // Returns before the setting is touched here; the stored mode is left to the stop
        // operation.
        return;
    }
    // Stored on first; the start stores it off again when it cannot start.
    settings.liveModeEnabled.set(true);
    callIfSet(operations.startLiveListening, true);
}

}  // namespace talvero::pages
