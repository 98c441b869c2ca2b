#pragma once
// The note taker's state and operations: the title and typed notes, the
// highlighted recent note and the "Saved" confirmation, over the
// environment's recording and last transcript and the store's note records
// (source "note", newest first: the few shown and their count, re-read after
// every save of the context).
// The recording, its transcription and the saving belong to the environment;
// this keeps page state only. Main thread only.

#include "talvero/ModelContext.h"
#include "talvero/RecordingState.h"
#include "talvero/TranscriptSource.h"
#include "talvero/pages/DateFormatter.h"
#include "talvero/pages/HomeMetrics.h"
#include "talvero/pages/ViewModel.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvero {
class AppEnvironment;
class TimerScheduler;
}  // namespace talvero

namespace talvero::pages {

class BackgroundBuild;

// A recording, or its transcription, made for a note; any other context (a
// dictation, the transcribe page, a file) and the permission wait are not.
bool isRecordingNote(const RecordingState& state, TranscriptSource context);
bool isTranscribingNote(const RecordingState& state, TranscriptSource context);
// "mm:ss" of the seconds truncated toward zero, minutes uncapped (3,725 s:
// "62:05"); negative or not finite: "00:00".
std::string noteTimeText(double seconds);
// The recorder's bars while no note records (28 values).
std::vector<float> noteIdleLevels();
// The record's title, or "Untitled note" when it has none or an empty one.
std::string noteRowTitle(const TranscriptRecord& record);

class NoteTakerModel : public ViewModel {
    Q_OBJECT
public:
    static constexpr std::size_t recentLimit = 6;
    static constexpr std::chrono::milliseconds savedConfirmationTime{1800};
    static constexpr const char* untitledNote = "Untitled note";
    static constexpr const char* noSpeechNotice = "No speech detected.";

    // What the recorder card shows under the meter.
    enum class RecorderFooter { stopAndTranscribe, transcribing, singleMicrophone };

    // `context` must outlive the model; `timers` hide the "Saved" label (required).
    NoteTakerModel(std::shared_ptr<AppEnvironment> env, ModelContext& context, DateEnvironment dates,
                   std::shared_ptr<TimerScheduler> timers, QObject* parent = nullptr);
    ~NoteTakerModel() override;

    // Page state.
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::string& notesText() const { return notesText_; }
    void setNotesText(std::string notes);
    const std::optional<Uuid>& selectedNoteID() const { return selectedNoteID_; }
    bool savedConfirmation() const { return savedConfirmation_; }

    // The recorder card.
    bool isRecordingNote() const;
    bool isTranscribingNote() const;
    // "RECORDING", "TRANSCRIBING" or "READY".
    std::string statusWord() const;
    double timerSeconds() const;
    std::string timeText() const { return noteTimeText(timerSeconds()); }
    // The live levels while a note records, else noteIdleLevels().
    std::vector<float> levels() const;
    RecorderFooter recorderFooter() const;
    // While another page's work runs (a dictation, a file on Transcribe):
    // what it is and the way out; the card keeps the note's own state.
    std::optional<std::string> otherWork() const;

    // The note card.
    // The note shown: a reopened note's, else the environment's last
    // transcript when a note made it (never a dictation's or a file's);
    // empty: the empty state.
    std::string transcript() const;
    bool showsLocalPill() const;
    bool saveEnabled() const;
    // The failure's message while the state is failed from a note's recording;
    // else why the record button was refused, while that work runs.
    std::optional<std::string> errorMessage() const;

    // The recent notes card: at most recentLimit notes, newest first, and how
    // many there are (nothing while they are counted, off the main thread;
    // countText is then empty).
    const RecordList& recentNotes() const { return recent_; }
    std::optional<std::int64_t> noteCount() const { return noteCount_; }
    std::string countText() const { return noteCount_ ? std::to_string(*noteCount_) : std::string(); }
    // Locale date and time of day ("Mar 31, 2026, 9:30 AM" in en_US).
    std::string rowDate(const TranscriptRecord& record) const;
    bool isSelected(const TranscriptRecord& record) const;

    // "New note": empty fields, no selection, no transcript; a recording goes on.
    void startNewNote();
    // The record button: stop a note recording, cancel a note transcription;
    // refused, logged and said why while other work runs (never stopped from
    // here); else clear the transcript and start.
    void toggleRecording();
    // "Stop and transcribe".
    void stopNoteRecording();
    // The kept notes' Retry: the note shown and not saved is stored first
    // (refused, it stays shown, the page says why and the way out, and
    // nothing is transcribed); then the newest kept note is transcribed.
    void retryKeptNote();
    // "Save note": a new note record through the environment, selected, and
    // "Saved" for savedConfirmationTime. Nothing without a raw transcript.
    // False when the store did not write it (no "Saved" then).
    bool saveCurrentNote();
    // A recent-note row: its title, notes and texts back into the page.
    void selectNote(const ModelContext::RecordPtr& record);
    // The error banner's close: idle again (only from failed).
    void dismissError();

private:
    // The raw text "Save note" stores: the reopened note's, or the note's own.
    std::string shownRaw() const;
    bool showsEnvironmentNote() const;
    // The page's transcript goes, unless a recording is running; another
    // page's is left alone. False when an unsaved note shown beside another
    // page's transcript could not be stored (it stays).
    bool clearTranscript();
    // The note shown, transcribed and not saved, stored before another
    // takes its place (`next`: what the user was about to do); refused, the
    // page says so and the way out, and false.
    void typeAfresh();
    bool storeShownNote(const std::string& next);
    // The unsaved note is stored as the page moves on, under the title typed
    // for it; should the store refuse it, the page says so and the way out,
    // and false: the note stays shown, its words kept.
    bool letUnsavedNoteGo();
    // The typed title and notes told to the environment (kept with the
    // unsaved note's words), or taken from it; true when taken and changed.
    void keepTyping();
    bool adoptTyping();
    void clearLastOutput();
    void reload();

    std::shared_ptr<AppEnvironment> env_;
    ModelContext& context_;
    std::shared_ptr<TimerScheduler> timers_;
    DateFormatter rowDates_;
    RecordList recent_;
    std::optional<std::int64_t> noteCount_ = 0;
    // Last: stopped and joined before the members its result writes go.
    std::unique_ptr<BackgroundBuild> counting_;
    std::string title_;
    std::string notesText_;
    std::optional<Uuid> selectedNoteID_;
    // A reopened note's texts: the page's own, not the environment's.
    struct Reopened {
        std::string raw, cleaned;
    };
    std::optional<Reopened> reopened_;
    bool savedConfirmation_ = false;
    // What the last "Save note" stored: pressed again with nothing changed, it stores nothing more.
    struct Saved {
        std::string raw;
        std::string title;
        std::string notes;
    };
    std::optional<Saved> lastSaved_;
    // What the store holds of the title and notes of the stored note shown
    // (reopened or just saved): typed away from it, the edits are kept
    // through a kill until Save note stores them.
    struct StoredTexts {
        std::string title;
        std::string notes;
    };
    std::optional<StoredTexts> storedTexts_;
    // A start brought back edits of a stored note: it is shown again with them.
    void reopenTypedFor(const Uuid& id);
    std::optional<std::string> refusal_;
    // What the page tells of its own last action (a note saved before the
    // next, nothing heard), until the next action or the banner's close.
    std::optional<std::string> notice_;
};

}  // namespace talvero::pages
