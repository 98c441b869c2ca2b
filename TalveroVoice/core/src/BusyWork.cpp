// What runs now: a transcription run's worker and the stop it asks, a
// cancel that waits for that worker, and the answer to a start refused
// because something else runs.
#include "talvero/AppEnvironment.h"

#include "AppLog.h"

namespace talvero {

std::stop_token AppEnvironment::beginRunWork(const Uuid& generation, TranscriptSource source) {
    runningWork.emplace(RunningWork{generation, source, std::stop_source(), false});
    return runningWork->stop.get_token();
}

bool AppEnvironment::endRunWork(const Uuid& generation) {
    if (!runningWork || runningWork->generation != generation) return false;
    const bool cancelled = runningWork->cancelled;
    runningWork.reset();
    if (cancelled && state.get().cancelling) settleCancel(RecordingState::Kind::transcribing);
    return cancelled;
}

std::optional<std::string> AppEnvironment::busyReason() const {
    const RecordingState& current = state.get();
    switch (current.kind) {
    case RecordingState::Kind::idle:
    case RecordingState::Kind::failed: return std::nullopt;
    case RecordingState::Kind::requestingPermission:
        return "A recording is starting. Wait for it, or press Escape to cancel it.";
    case RecordingState::Kind::recording:
        return recordingContext.get() == TranscriptSource::note
                   ? "A note is being recorded. Stop it in Notes before you dictate."
                   : "A dictation is being recorded. Stop it before you start another.";
    case RecordingState::Kind::transcribing:
        if (current.cancelling) return "The transcription is being cancelled. Try again in a moment.";
        if (runningWork && runningWork->source == TranscriptSource::file) {
            return "A file is being transcribed. Dictate when it has finished, or cancel it on the Transcribe page.";
        }
        return "The last recording is still being transcribed. Try again when it has finished, or press Escape to "
               "cancel it.";
    }
    return std::nullopt;
}

void AppEnvironment::logRefusedStart(const std::string& reason) const {
    applog::info("dictation: not started: " + reason);
}

void AppEnvironment::refuseBusyStart() {
    // A start already under way is the answer (a held key's repeats land here too).
    if (state.get().kind == RecordingState::Kind::requestingPermission) return;
    const auto reason = busyReason();
    if (!reason) return;
    applog::info("dictation: not started: " + *reason);
    // The status panel keeps showing the work under way; the shortcut may
    // come while no window of ours is in sight, so the answer is a notification.
    postUserNotification("Dictation did not start", *reason);
}

}  // namespace talvero
