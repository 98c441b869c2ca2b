// Work not finished is kept on disk as what it was: a transcribed note not
// yet saved, and at quit a recording or a transcription under way. The
// transcripts themselves are never logged.
#include "talvero/AppEnvironment.h"

#include "talvero/AudioRecorder.h"
#include "talvero/ModelContainer.h"
#include "talvero/RecordingFiles.h"
#include "talvero/TranscriptionError.h"

#include "AppLog.h"
#include "DictationLog.h"
#include "QuietFiles.h"

#include <algorithm>

namespace talvero {

void AppEnvironment::holdUnsavedNote(const std::filesystem::path& recording) {
    const std::optional<std::filesystem::path> kept = moveIntoRetryFolder(recording, retryFolder());
    if (!kept) return;
    noteKeptInPlace(*kept);
    if (unsavedNote && *unsavedNote != *kept) {
        // The note shown before was transcribed: stored as a note rather than
        // offered as waiting for a transcription; kept only if the store refuses it.
        if (unsavedNoteRaw_.empty() || !saveNote(unsavedNoteRaw_, "Untitled note", std::nullopt)) unsavedNote.reset();
        refreshKeptRecordings();
    }
    unsavedNote = *kept;
    unsavedNoteRaw_ = lastRaw.get();
    unsavedNoteCleaned_ = lastCleaned.get();
    unsavedNoteSeconds_ = lastOutput ? lastOutput->audioDuration : 0.0;
    refreshKeptRecordings();
}

std::optional<AppEnvironment::HeldNote> AppEnvironment::heldNote() const {
    if (!unsavedNote || lastTranscriptIsNote.get()) return std::nullopt;
    return HeldNote{unsavedNoteRaw_, unsavedNoteCleaned_, unsavedNoteSeconds_};
}

void AppEnvironment::releaseUnsavedNote() {
    if (!unsavedNote) return;
    unsavedNote.reset();
    refreshKeptRecordings();
}

bool AppEnvironment::targetKept(bool notes) {
    const auto& kept = keptRecordings.get();  // newest first
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const auto& file) {
        return (recordingName(file).purpose == RecordingPurpose::note) == notes && file != activeTranscriptionURL;
    });
    if (found == kept.end()) return false;
    retryAudioURL.set(*found);
    return true;
}

namespace {

// Where the user finds what the quit kept: each on the page it is offered on.
std::string keptForQuitText(bool dictation, bool note) {
    const std::string start = "Talvero Vurer quit before your recording was transcribed and saved. ";
    if (dictation && note) {
        return "Talvero Vurer quit before your recordings were transcribed and saved. The dictation waits on " +
               keptRecordingPage(false) + " and the note on " + keptRecordingPage(true) +
               ", where Retry transcribes them.";
    }
    return start + "It waits on " + keptRecordingPage(note) + ", where Retry transcribes it.";
}

}  // namespace

bool AppEnvironment::keepWorkForQuit() {
    bool kept = false;
    bool dictationKept = false;
    bool noteKept = false;
    const auto keptAs = [&](const std::optional<std::filesystem::path>& file) {
        if (!file) return;
        (recordingName(*file).purpose == RecordingPurpose::note ? noteKept : dictationKept) = true;
    };
    // A long file's conversion would hold the quit for minutes: it stops at its next read.
    if (runningWork) runningWork->stop.request_stop();
    const auto kind = state.get().kind;
    if (kind == RecordingState::Kind::recording && services_.recorder) {
        timerTask.cancel();
        previewTask.cancel();
        if (const auto result = services_.recorder->stop()) {
            if (isTranscribable(result->duration, result->sampleCount)) {
                keptAs(keepAudioForRetry(result->url));
                kept = true;
                applog::info("dictation: quitting while recording; the recording of " +
                             dictationlog::seconds(result->duration) + " is kept for a retry");
            } else {
                discardRecording(result->url);
            }
        }
        state.set(RecordingState::idle());
    } else if (kind == RecordingState::Kind::transcribing && activeTranscriptionURL) {
        // The engine's answer, should it come, is dropped; the recording waits.
        sessionGeneration = Uuid::random();
        keptAs(keepAudioForRetry(*activeTranscriptionURL));
        activeTranscriptionURL.reset();
        kept = true;
        applog::info("dictation: quitting while transcribing; the recording is kept for a retry");
        state.set(RecordingState::idle());
    }
    if (unsavedNote) {
        kept = true;
        noteKept = true;
        applog::info("notes: quitting with a note not saved; its recording is kept for the next start");
    }
    if (kept && !dictationKept && !noteKept) {
        (recordingContext.get() == TranscriptSource::note ? noteKept : dictationKept) = true;
    }
    if (kept) {
        postUserNotification(dictationKept && noteKept ? "Recordings kept" : "Recording kept",
                             keptForQuitText(dictationKept, noteKept));
    }
    return kept;
}

}  // namespace talvero
