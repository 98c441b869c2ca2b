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
#include "UnsavedNoteWords.h"

#include <algorithm>

namespace talvero {

void AppEnvironment::holdUnsavedNote(const std::filesystem::path& recording) {
    const std::optional<std::filesystem::path> kept = moveIntoRetryFolder(recording, retryFolder());
    if (!kept) return;
    noteKeptInPlace(*kept, true);
    if (unsavedNote && *unsavedNote != *kept) {
        // The note shown before was transcribed: stored as a note rather than
        // offered as waiting for a transcription; kept only if the store refuses it.
        if (unsavedNoteRaw_.empty() || !storeLetGoNote()) unsavedNote.reset();
        refreshKeptRecordings();
    }
    unsavedNote = *kept;
    unsavedNoteRaw_ = lastRaw.get();
    unsavedNoteCleaned_ = lastCleaned.get();
    unsavedNoteSeconds_ = lastOutput ? lastOutput->audioDuration : 0.0;
    // Its words beside it: a kill does not turn the note back into a
    // recording waiting for a transcription. Unwritten, the recording alone
    // stands for it, as before.
    writeUnsavedNoteWords();
    refreshKeptRecordings();
}

void AppEnvironment::writeUnsavedNoteWords() {
    if (!unsavedNote) return;
    const NoteTyping& typed = noteTyping.get();
    if (!detail::writeNoteWords(*unsavedNote, {unsavedNoteRaw_, unsavedNoteCleaned_, unsavedNoteSeconds_,
                                               typed.title, typed.notes})) {
        applog::error("notes: the words of a note not saved could not be kept beside its recording");
    }
}

std::optional<Uuid> AppEnvironment::noteInTheMaking() const {
    if (recordingContext.get() != TranscriptSource::note) return std::nullopt;
    std::optional<std::filesystem::path> file;
    const auto kind = state.get().kind;
    if (kind == RecordingState::Kind::recording && services_.recorder) file = services_.recorder->file();
    if (kind == RecordingState::Kind::transcribing) file = activeTranscriptionURL;
    if (!file) return std::nullopt;
    const RecordingName name = recordingName(*file);
    return name.purpose == RecordingPurpose::note ? name.id : std::nullopt;
}

void AppEnvironment::keepNoteTyping() {
    const NoteTyping& typed = noteTyping.get();
    const std::filesystem::path folder = retryFolder();
    // The note recorded or transcribed now has no words yet: what is typed
    // is kept under its id, so a quit or a kill offers it back with them.
    if (const auto making = noteInTheMaking()) {
        if (!detail::writeNoteTyping(folder, *making, typed.title, typed.notes)) {
            applog::error("notes: what was typed for a note being recorded could not be kept");
        }
        detail::removePageTyping(folder);
        return;
    }
    if (unsavedNote) {
        writeUnsavedNoteWords();
        detail::removePageTyping(folder);
        return;
    }
    // Typed for no recording: a blank page before its recording begins, or
    // edits of a stored note not saved again. Kept until a recording or a
    // save takes them, so a kill loses none of it.
    if (typed.asStored || (typed.title.empty() && typed.notes.empty() && !typed.storedNote)) {
        detail::removePageTyping(folder);
    } else if (!detail::writePageTyping(folder, {typed.title, typed.notes, typed.storedNote})) {
        applog::error("notes: what was typed on Notes could not be kept");
    }
}

void AppEnvironment::restorePageTyping() {
    const auto typed = detail::readPageTyping(retryFolder());
    if (!typed) return;
    noteTyping.set({typed->title, typed->notes, typed->storedNote, false});
    applog::info("notes: what was typed on Notes before the last run ended is shown again");
}

void AppEnvironment::adoptKeptNoteTyping(const std::filesystem::path& recording) {
    const auto id = recordingName(recording).id;
    if (!id) return;
    const auto kept = detail::readNoteTyping(retryFolder(), *id);
    if (!kept) return;
    // Typed for it before the last run ended; a field left empty then keeps
    // what the page holds now.
    const NoteTyping& shown = noteTyping.get();
    noteTyping.set({kept->title.empty() ? shown.title : kept->title, kept->notes.empty() ? shown.notes : kept->notes,
                    std::nullopt, false});
}

void AppEnvironment::typeNote(NoteTyping typed) {
    if (!noteTyping.set(std::move(typed))) return;
    // Each change, as typed: a kill mid-word keeps what came before it.
    keepNoteTyping();
}

bool AppEnvironment::storeLetGoNote() {
    const NoteTyping& typed = noteTyping.get();
    return saveNote(unsavedNoteRaw_, typed.title.empty() ? std::string("Untitled note") : typed.title,
                    typed.notes.empty() ? std::nullopt : std::optional<std::string>(typed.notes));
}

bool AppEnvironment::restoreUnsavedNote() {
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(retryFolder(), error)) {
        const auto recording = detail::recordingOfNoteWords(entry.path());
        std::error_code unread;
        if (!recording || !std::filesystem::is_regular_file(*recording, unread) || askedToDelete(*recording)) continue;
        // Killed while it was saved: the record holds it, the recording goes at this start.
        if (transcriptStored(*recording)) continue;
        found.emplace_back(std::filesystem::last_write_time(*recording, unread), *recording);
    }
    // Only one is ever shown: the newest (any other waits among the kept
    // recordings, its words dropped by refreshKeptRecordings).
    std::sort(found.begin(), found.end(), std::greater<>());
    for (const auto& [written, recording] : found) {
        const auto words = detail::readNoteWords(recording);
        if (!words) continue;
        unsavedNote = recording;
        unsavedNoteRaw_ = words->raw;
        unsavedNoteCleaned_ = words->cleaned;
        unsavedNoteSeconds_ = words->seconds;
        noteTyping.set({words->title, words->notes, std::nullopt, false});
        applog::info("notes: a note transcribed and not saved before the last run ended is shown again on Notes");
        // What was typed for no recording is older than the note shown.
        detail::removePageTyping(retryFolder());
        unsavedNoteRestored.emit();
        return true;
    }
    return false;
}

void AppEnvironment::dropStrayNoteWords() {
    const std::optional<std::filesystem::path> own = unsavedNote ? detail::noteWordsFile(*unsavedNote) : std::nullopt;
    const std::optional<Uuid> making = noteInTheMaking();
    const std::filesystem::path folder = retryFolder();
    const std::filesystem::path temporary = recordingTemporaryFolder();
    // A note still waiting for its transcription, kept or as a kill left it.
    const auto waiting = [&](const std::filesystem::path& words, const Uuid& id) {
        std::error_code unread;
        const std::string made = recordingPrefix(RecordingPurpose::note) + "-" + id.uuidString() + ".wav";
        if (std::filesystem::exists(*detail::recordingOfNoteWords(words), unread)) return true;
        if (!temporary.empty() && std::filesystem::exists(temporary / made, unread)) return true;
        return std::any_of(keptInPlace_.begin(), keptInPlace_.end(),
                           [&](const auto& file) { return recordingName(file).id == id; });
    };
    std::vector<std::filesystem::path> stray;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!detail::isNoteWordsFile(entry.path()) || entry.path() == own) continue;
        const auto id = detail::idOfNoteWords(entry.path());
        // What was typed for a note not shown stays until its retry takes it.
        if (id && (id == making || (waiting(entry.path(), *id) && detail::readNoteTyping(folder, *id)))) continue;
        stray.push_back(entry.path());
    }
    detail::removeFilesQuietly(stray);
}

std::optional<AppEnvironment::HeldNote> AppEnvironment::heldNote() const {
    if (!unsavedNote || lastTranscriptIsNote.get()) return std::nullopt;
    return HeldNote{unsavedNoteRaw_, unsavedNoteCleaned_, unsavedNoteSeconds_};
}

AppEnvironment::NoteLetGo AppEnvironment::releaseUnsavedNote() {
    if (!unsavedNote) return NoteLetGo::none;
    // Transcribed, so stored as a note rather than offered as waiting for a
    // transcription. Refused, it is not let go: its words stay beside its
    // recording (shown again after a quit) until a save stores them.
    const NoteLetGo done = unsavedNoteRaw_.empty() ? NoteLetGo::wordless
                           : storeLetGoNote()      ? NoteLetGo::stored
                                                   : NoteLetGo::refused;
    if (done == NoteLetGo::refused) {
        applog::error("notes: a note let go for another could not be stored; it stays shown with its words kept");
        return done;
    }
    unsavedNote.reset();
    refreshKeptRecordings();
    return done;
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
// `noteShown`: the note kept is one transcribed and not saved, shown again as such.
std::string keptForQuitText(bool dictation, bool note, bool noteShown) {
    if (noteShown) {
        const std::string saved = "Talvero Vurer quit before your note was saved. It waits on " +
                                  keptRecordingPage(true) + ", where Save note keeps it.";
        if (!dictation) return saved;
        return "Talvero Vurer quit before your dictation was transcribed and your note saved. The dictation waits on " +
               keptRecordingPage(false) + ", where Retry transcribes it, and the note on " + keptRecordingPage(true) +
               ", where Save note keeps it.";
    }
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
    bool noteRecordingKept = false;  // a note's recording waiting for its transcription
    const auto keptAs = [&](const std::optional<std::filesystem::path>& file) {
        if (!file) return;
        const bool note = recordingName(*file).purpose == RecordingPurpose::note;
        (note ? noteKept : dictationKept) = true;
        noteRecordingKept = noteRecordingKept || note;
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
    // Shown again with its words at the next start, unless a note's recording waits too.
    const bool noteShown = unsavedNote && !noteRecordingKept && detail::readNoteWords(*unsavedNote).has_value();
    if (kept) {
        postUserNotification(noteShown && !dictationKept ? "Note kept"
                             : dictationKept && noteKept ? "Recordings kept"
                                                         : "Recording kept",
                             keptForQuitText(dictationKept, noteKept, noteShown));
    }
    return kept;
}

}  // namespace talvero
