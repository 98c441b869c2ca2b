#include "talvero/pages/NoteTakerModel.h"

#include "BackgroundBuild.h"

#include "talvero/AppEnvironment.h"
#include "talvero/StoreError.h"
#include "talvero/TimerScheduler.h"
#include "talvero/TranscriptionError.h"
#include "talvero/pages/HomeTexts.h"

#include <QPointer>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace talvero::pages {

using Kind = RecordingState::Kind;

bool isRecordingNote(const RecordingState& state, TranscriptSource context) {
    return state.kind == Kind::recording && context == TranscriptSource::note;
}

bool isTranscribingNote(const RecordingState& state, TranscriptSource context) {
    return state.kind == Kind::transcribing && context == TranscriptSource::note;
}

std::string noteTimeText(double seconds) {
    const long long whole = wholeSeconds(seconds);
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::vector<float> noteIdleLevels() { return silhouetteLevels(28, 11); }

std::string noteRowTitle(const TranscriptRecord& record) {
    const auto& title = record.appName.get();
    return title && !title->empty() ? *title : std::string(NoteTakerModel::untitledNote);
}

NoteTakerModel::NoteTakerModel(std::shared_ptr<AppEnvironment> env, ModelContext& context, DateEnvironment dates,
                               std::shared_ptr<TimerScheduler> timers, QObject* parent)
    : ViewModel(parent),
      env_(std::move(env)),
      context_(context),
      timers_(std::move(timers)),
      rowDates_(dates, "yMMMdjmm"),
      counting_(std::make_unique<BackgroundBuild>(this)) {
    if (!env_) throw std::invalid_argument("The note taker needs the application environment.");
    if (!timers_) throw std::invalid_argument("The note taker needs a timer scheduler.");
    track(env_->state);
    track(env_->recordingContext);
    if (const auto& permissions = env_->services().permissions) track(permissions->microphone);
    track(env_->levels);
    track(env_->elapsed);
    track(env_->lastRaw);
    track(env_->lastCleaned);
    track(env_->lastOutputChanged);
    track(env_->lastRecordID);
    track(env_->lastTranscriptIsNote);
    track(env_->unsavedNoteRestored);  // a page made before the start shows it
    // A note of no words is answered where the user looks.
    keep(env_->noSpeechHeard.observe([this](const std::optional<TranscriptSource>& heard) {
        if (heard != TranscriptSource::note) return;
        notice_ = std::string(noSpeechNotice);
        Q_EMIT changed();
    }));
    // A start that shows an unsaved note again brings back what was typed for it.
    adoptTyping();
    keep(env_->noteTyping.observe([this](const AppEnvironment::NoteTyping&) {
        if (adoptTyping()) Q_EMIT changed();
    }));
    reload();
    // "Delete everything": a reopened note that went is no longer shown to
    // be saved again.
    keep(context_.observeTranscriptChanges([this](const ModelContext::TranscriptChanges& changes) {
        if (!changes.cleared || !selectedNoteID_) return;
        try {
            if (context_.transcript(*selectedNoteID_)) return;
        } catch (const StoreError&) {
            // Unread: not shown as there to be saved again.
        }
        selectedNoteID_.reset();
        reopened_.reset();
        storedTexts_.reset();
    }));
    keep(context_.observeSaves([this] {
        reload();
        Q_EMIT changed();
    }));
}

NoteTakerModel::~NoteTakerModel() = default;

void NoteTakerModel::setTitle(std::string title) {
    if (title == title_) return;
    title_ = std::move(title);
    keepTyping();
    Q_EMIT changed();
}

void NoteTakerModel::setNotesText(std::string notes) {
    if (notes == notesText_) return;
    notesText_ = std::move(notes);
    keepTyping();
    Q_EMIT changed();
}

void NoteTakerModel::keepTyping() {
    // Typed for the stored note shown while its words are on the page.
    const bool stored = storedTexts_ && selectedNoteID_ && !transcript().empty();
    env_->typeNote({title_, notesText_, stored ? selectedNoteID_ : std::nullopt,
                    stored && title_ == storedTexts_->title && notesText_ == storedTexts_->notes});
}

bool NoteTakerModel::adoptTyping() {
    const AppEnvironment::NoteTyping& typed = env_->noteTyping.get();
    bool changed = false;
    if (typed.storedNote && selectedNoteID_ != typed.storedNote) {
        reopenTypedFor(*typed.storedNote);
        changed = true;
    }
    if (typed.title == title_ && typed.notes == notesText_) return changed;
    title_ = typed.title;
    notesText_ = typed.notes;
    return true;
}

void NoteTakerModel::reopenTypedFor(const Uuid& id) {
    ModelContext::RecordPtr record;
    try {
        record = context_.transcript(id);
    } catch (const StoreError&) {
        // Unread: the typed texts come back on a blank page.
    }
    if (!record) return;
    selectedNoteID_ = id;
    lastSaved_.reset();
    storedTexts_ = StoredTexts{record->appName.get().value_or(""), record->notes.get().value_or("")};
    reopened_ = Reopened{record->rawText.get(), record->text.get()};
}

bool NoteTakerModel::isRecordingNote() const {
    return pages::isRecordingNote(env_->state.get(), env_->recordingContext.get());
}

bool NoteTakerModel::isTranscribingNote() const {
    // The context is the last recording's: a file's run leaves it as it was.
    if (env_->runningWork && env_->runningWork->source != TranscriptSource::note) return false;
    return pages::isTranscribingNote(env_->state.get(), env_->recordingContext.get());
}

std::optional<std::string> NoteTakerModel::otherWork() const {
    const RecordingState& state = env_->state.get();
    if (isRecordingNote() || isTranscribingNote()) return std::nullopt;
    switch (state.kind) {
    case Kind::idle:
    case Kind::failed:
    case Kind::requestingPermission: return std::nullopt;  // a start under way is the answer
    case Kind::recording: return "A dictation is being recorded. Stop it before you record a note.";
    case Kind::transcribing:
        if (state.cancelling) return "A transcription is being cancelled. Record a note in a moment.";
        if ((env_->runningWork && env_->runningWork->source == TranscriptSource::file) ||
            env_->recordingContext.get() == TranscriptSource::file) {
            return "A file is being transcribed on Transcribe. Wait for it or cancel it there.";
        }
        return "A dictation is being transcribed. Wait for it, or press Escape to cancel it.";
    }
    return std::nullopt;
}

std::string NoteTakerModel::statusWord() const {
    if (isRecordingNote()) return "RECORDING";
    if (isTranscribingNote()) return "TRANSCRIBING";
    // Not "READY" while the microphone cannot record: what keeps it, in the same capitals.
    const auto& permissions = env_->services().permissions;
    std::string missing = permissions && env_->state.get().canStart()
                              ? microphoneStateWord(permissions->microphone.get())
                              : std::string();
    if (missing.empty()) return "READY";
    for (char& c : missing) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return missing;
}

double NoteTakerModel::timerSeconds() const {
    if (isRecordingNote() || isTranscribingNote()) return env_->elapsed.get();
    if (reopened_) return 0.0;
    if (const auto held = env_->heldNote()) return held->seconds;
    if (!showsEnvironmentNote()) return 0.0;
    return env_->lastOutput ? env_->lastOutput->audioDuration : 0.0;
}

bool NoteTakerModel::showsEnvironmentNote() const { return env_->lastTranscriptIsNote.get(); }

std::string NoteTakerModel::shownRaw() const {
    if (reopened_) return reopened_->raw;
    if (const auto held = env_->heldNote()) return held->raw;
    return showsEnvironmentNote() ? env_->lastRaw.get() : std::string();
}

std::vector<float> NoteTakerModel::levels() const {
    return isRecordingNote() ? env_->levels.get() : noteIdleLevels();
}

NoteTakerModel::RecorderFooter NoteTakerModel::recorderFooter() const {
    if (isRecordingNote()) return RecorderFooter::stopAndTranscribe;
    if (isTranscribingNote()) return RecorderFooter::transcribing;
    return RecorderFooter::singleMicrophone;
}

std::string NoteTakerModel::transcript() const {
    if (reopened_) return reopened_->cleaned;
    if (const auto held = env_->heldNote()) return held->cleaned;
    return showsEnvironmentNote() ? env_->lastCleaned.get() : std::string();
}

bool NoteTakerModel::showsLocalPill() const {
    return !transcript().empty() && env_->recordingContext.get() == TranscriptSource::note;
}

// Only fillers clean to no words: the page says no speech, and there is nothing to keep.
bool NoteTakerModel::saveEnabled() const { return !shownRaw().empty() && !transcript().empty(); }

std::optional<std::string> NoteTakerModel::errorMessage() const {
    const RecordingState& state = env_->state.get();
    // Only a note's failure: a dictation's or a file's stays on its own page.
    if (state.kind == Kind::failed && state.source == TranscriptSource::note) return state.message;
    // A refused press is answered while the work that refused it runs.
    if (refusal_ && otherWork() == refusal_) return refusal_;
    return notice_;
}

std::string NoteTakerModel::rowDate(const TranscriptRecord& record) const {
    return rowDates_.format(record.createdAt.get());
}

bool NoteTakerModel::isSelected(const TranscriptRecord& record) const {
    return selectedNoteID_ && *selectedNoteID_ == record.id.get();
}

void NoteTakerModel::clearLastOutput() {
    env_->lastOutput.reset();
    env_->lastOutputChanged.emit();
}

void NoteTakerModel::startNewNote() {
    // The transcript shown goes, and with it the recording of a note not saved.
    env_->discardUnsavedNote();
    notice_.reset();
    lastSaved_.reset();
    storedTexts_.reset();
    title_.clear();
    notesText_.clear();
    selectedNoteID_.reset();
    reopened_.reset();
    keepTyping();
    if (showsEnvironmentNote()) {
        env_->lastRaw.set("");
        env_->lastCleaned.set("");
        clearLastOutput();
    }
    Q_EMIT changed();
}

bool NoteTakerModel::clearTranscript() {
    if (env_->state.get().kind == Kind::recording) return true;
    // The unsaved note shown beside another page's transcript: stored, not
    // dropped; refused, it stays shown.
    if (env_->heldNote() && !letUnsavedNoteGo()) return false;
    reopened_.reset();
    // What stays typed is the next note's, no longer edits of a stored one.
    if (storedTexts_) {
        storedTexts_.reset();
        keepTyping();
    }
    if (!showsEnvironmentNote()) return true;  // a dictation's or a file's stays on its page
    env_->lastRaw.set("");
    env_->lastCleaned.set("");
    clearLastOutput();
    return true;
}

void NoteTakerModel::toggleRecording() {
    // Decided at the click; the tasks outlive the page and report through the environment.
    if (isRecordingNote()) {
        env_->stopRecording(false);
    } else if (isTranscribingNote()) {
        env_->cancelDictation();
    } else if (auto reason = otherWork()) {
        // Another page's work is never stopped from here, and the note shown stays.
        env_->logRefusedStart(*reason);
        refusal_ = std::move(reason);
        Q_EMIT changed();
    } else {
        refusal_.reset();
        notice_.reset();
        if (!storeShownNote("record another") || !clearTranscript()) {
            Q_EMIT changed();
            return;
        }
        env_->startRecording(TranscriptSource::note, false, false);
        Q_EMIT changed();
    }
}

bool NoteTakerModel::storeShownNote(const std::string& next) {
    // The page clears for the next note and says so; should the store refuse
    // the one shown, it stays shown and nothing starts.
    if (!env_->unsavedNote || reopened_ || !saveEnabled()) return true;
    const std::string title = title_.empty() ? std::string(untitledNote) : title_;
    if (!saveCurrentNote()) {
        const std::string why = env_->lastSaveRefusal();
        notice_ = "The note shown could not be saved" + (why.empty() ? std::string() : ": " + why) +
                  ". Save it or start a new note before you " + next + ".";
        return false;
    }
    notice_ = "The note shown before was saved as \"" + title + "\".";
    reopened_.reset();
    selectedNoteID_.reset();
    typeAfresh();
    return true;
}

void NoteTakerModel::typeAfresh() {
    // What was typed went with the note stored: the next note starts blank.
    lastSaved_.reset();
    storedTexts_.reset();
    title_.clear();
    notesText_.clear();
    keepTyping();
}

void NoteTakerModel::stopNoteRecording() { env_->stopRecording(false); }

void NoteTakerModel::retryKeptNote() {
    // Another page's work refuses it there (retryTranscription waits for idle).
    if (!env_->state.get().canStart()) return;
    refusal_.reset();
    notice_.reset();
    // Its words would take the place of the note shown: that one is stored first.
    if (!storeShownNote("transcribe the kept one") || !clearTranscript()) {
        Q_EMIT changed();
        return;
    }
    if (env_->targetKept(true)) env_->retryTranscription();
    Q_EMIT changed();
}

bool NoteTakerModel::saveCurrentNote() {
    if (!saveEnabled()) return true;
    const std::string raw = shownRaw();
    // The same note again (no new recording held, nothing edited): already stored, said so again.
    const bool again = lastSaved_ && !env_->unsavedNote && lastSaved_->raw == raw && lastSaved_->title == title_ &&
                       lastSaved_->notes == notesText_;
    const auto held = env_->heldNote();
    // The title is stored as typed: only an empty one becomes "Untitled note".
    if (!again && !env_->saveNote(raw, title_.empty() ? std::string(untitledNote) : title_, notesText_)) {
        Q_EMIT changed();
        return false;
    }
    if (!again) {
        selectedNoteID_ = env_->lastRecordID.get();
        lastSaved_ = Saved{raw, title_, notesText_};
        storedTexts_ = StoredTexts{title_, notesText_};
        // Shown beside another page's transcript, it stays shown as the note now stored.
        if (held) reopened_ = Reopened{held->raw, held->cleaned};
        keepTyping();
    }
    savedConfirmation_ = true;
    // Each save hides the label after its own delay; an earlier one may hide it sooner.
    timers_->after(savedConfirmationTime, [self = QPointer<NoteTakerModel>(this)] {
        if (!self) return;
        self->savedConfirmation_ = false;
        Q_EMIT self->changed();
    });
    Q_EMIT changed();
    return true;
}

bool NoteTakerModel::letUnsavedNoteGo() {
    using LetGo = AppEnvironment::NoteLetGo;
    const std::string title = title_.empty() ? std::string(untitledNote) : title_;
    const LetGo done = env_->releaseUnsavedNote();
    if (done == LetGo::stored) {
        notice_ = "The note shown before was saved as \"" + title + "\".";
        typeAfresh();
    }
    if (done != LetGo::refused) return true;
    // Not let go: it stays on the page, its words and what was typed kept on
    // this computer until a save stores them.
    const std::string why = env_->lastSaveRefusal();
    notice_ = "The note shown could not be saved" + (why.empty() ? std::string() : ": " + why) +
              ". It stays on Notes, kept on this computer through a quit too: Save note keeps it once that is done, and "
              "New note discards it.";
    return false;
}

void NoteTakerModel::selectNote(const ModelContext::RecordPtr& record) {
    if (!record) return;
    // The page's own texts: another page's transcript stays as it is. A note
    // shown but not saved is stored first, under what was typed for it;
    // refused, it stays shown and the other is not opened.
    if ((showsEnvironmentNote() || env_->heldNote()) && !letUnsavedNoteGo()) {
        Q_EMIT changed();
        return;
    }
    selectedNoteID_ = record->id.get();
    lastSaved_.reset();
    title_ = record->appName.get().value_or("");
    notesText_ = record->notes.get().value_or("");
    storedTexts_ = StoredTexts{title_, notesText_};
    reopened_ = Reopened{record->rawText.get(), record->text.get()};
    keepTyping();
    Q_EMIT changed();
}

void NoteTakerModel::dismissError() {
    if (refusal_ || notice_) {
        refusal_.reset();
        notice_.reset();
        Q_EMIT changed();
    }
    dismissFailure(env_->state);
}

void NoteTakerModel::reload() {
    try {
        const auto note = rawValue(TranscriptSource::note);
        recent_ = context_.newestTranscripts(recentLimit, note);
        noteCount_ = context_.knownTranscriptCount(note);
        if (noteCount_) {
            counting_->stop();
            return;
        }
        // Counting reads every note row (every row of a store not yet
        // brought up to date): on a thread of its own, the page shown first.
        std::shared_ptr<ModelContext::Snapshot> snapshot = context_.snapshot();
        counting_->start([this, snapshot, note](std::stop_token) mutable -> BackgroundBuild::Done {
            std::optional<std::int64_t> stored;
            try {
                stored = snapshot->storedCount(note);
            } catch (const StoreError&) {
                // Counted on this thread at the next reload.
            }
            return [this, snapshot = std::move(snapshot), stored, note] {
                if (!stored) return;
                context_.keepStoredCount(*snapshot, note, *stored);
                try {
                    noteCount_ = context_.knownTranscriptCount(note);
                    // Saved since the snapshot: counted on this thread.
                    if (!noteCount_) noteCount_ = context_.transcriptCount(note);
                } catch (const StoreError&) {
                }
                Q_EMIT changed();
            };
        });
    } catch (const StoreError&) {
        // An unreadable store keeps what was last read.
    }
}

}  // namespace talvero::pages
