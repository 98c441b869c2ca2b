#pragma once
// The one root state object of the application: it owns the services, holds
// the state the pages, panels and menu display, and carries the dictation
// flow from the shortcut to the delivered text (recording, transcription
// under a watchdog with a retry folder, finishing and delivery, the running
// preview).
//
// Main thread only. Closures handed to services hold the environment weakly;
// the recorder's callbacks come from audio threads and only post to the main
// thread. Made by make() and owned by a shared_ptr.

#include "platform/observe/Observable.h"
#include "platform/observe/Signal.h"
#include "talvero/AppearanceMode.h"
#include "talvero/Clock.h"
#include "talvero/HUDPanels.h"
#include "talvero/LearnedCorrection.h"
#include "talvero/LiveAudioCapture.h"
#include "talvero/LiveStartProblem.h"
#include "talvero/MainTask.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/RecordingState.h"
#include "talvero/ShortcutAction.h"
#include "talvero/SoundFeedback.h"
#include "talvero/TextInsertion.h"
#include "talvero/TranscriptSource.h"
#include "talvero/TranscriptionEngine.h"
#include "talvero/Uuid.h"
#include "talvero/VocabularyRule.h"
#include "talvero/VoiceCommandAction.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace platform::audio {
class SoundServerSourceWatch;
}

namespace talvero {

class AudioRecorder;
class HotkeyManager;
class ModelContainer;
class MemoryPressureWatch;
class PhoneLink;
class ModelStore;
class PermissionsCenter;
class SettingsStore;
class TranscriptHistory;
class UserNotificationCenter;

// The application in front of the desktop.
struct ActiveApplication {
    std::optional<std::string> identifier;  // its application id
    std::optional<std::string> name;        // what the user calls it
};

// A finished transcript to store (the record operations live with the store).
struct TranscriptToSave {
    std::string rawText;
    std::string text;
    TranscriptionOutput output;
    TranscriptSource source = TranscriptSource::dictation;
    double duration = 0;
    std::optional<Uuid> id;  // the recording's (RecordingFiles.h); none: a new one
};

class AppEnvironment : public std::enable_shared_from_this<AppEnvironment> {
public:
    struct Services {
        std::shared_ptr<MainContext> context;  // main thread, timers, workers
        std::shared_ptr<const Clock> clock = Clock::system();
        std::shared_ptr<SettingsStore> settings;  // required
        std::shared_ptr<PermissionsCenter> permissions;
        std::shared_ptr<ModelStore> modelStore;  // required
        std::shared_ptr<AudioRecorder> recorder;
        std::shared_ptr<TranscriptionEngine> engine;
        // The transcript store; the records and the vocabulary come from it
        // unless the two hooks below are given.
        std::shared_ptr<ModelContainer> container;
        std::shared_ptr<HotkeyManager> hotkeys;
        // The phone-link server; null: no phone link.
        std::shared_ptr<PhoneLink> companion;
        // TextInserter::insertText: the text, press Return, copy only, the expected application.
        std::function<InsertionResult(const std::string&, bool, bool, const std::optional<std::string>&)> insertText;
        // TextInserter::waitForHeldKeys: called on a worker before a dictation's
        // text is typed, so the window goes on while the user holds the key.
        std::function<void()> waitForHeldKeys;
        // This application is the one in front.
        std::function<bool()> isFrontmostSelf;
        // Closes this application's dialog when it is the window in front
        // (Escape, held for the work under way, is the dialog's first): true
        // when there was one.
        std::function<bool()> closeDialogInFront;
        std::shared_ptr<Clipboard> clipboard;
        // Selection cleanup: trust and the selected text (null: not trusted), and the
        // replacement of the focused element's selection, false when it has no element
        // or refuses (null: always refused, so the result is copied).
        std::shared_ptr<Accessibility> accessibility;
        std::function<bool(const std::string&)> replaceSelectedText;
        // The "Word learned" notifications; null: none are shown.
        std::shared_ptr<UserNotificationCenter> notifications;
        std::shared_ptr<CapsulePanel> hud;
        std::shared_ptr<StatusPanel> statusHUD;
        std::shared_ptr<CapsulePanel> liveHUD;
        std::function<void(SoundFeedback::Cue)> playCue;
        std::function<std::optional<ActiveApplication>()> frontmostApplication;
        // The user's vocabulary, as the cleanup reads it; empty when it cannot be read.
        std::function<std::vector<VocabularyRule>()> vocabulary;
        // Stores a finished transcript as a record; true once it is in the
        // store (its recording may then go). Failures are the store's concern.
        std::function<bool(const TranscriptToSave&)> saveTranscript;
        // One Return key press to the application in front, sent only when keys may be
        // sent and this application is not in front (TextInserter's rule).
        std::function<void()> pressReturn;
        // Ctrl + V, Z, A or S to the application in front, under the same rule.
        std::function<void(CommandKey)> postCommandShortcut;
        // The main thread's short wait between the two Returns of a new paragraph;
        // null: a real sleep.
        std::function<void(std::chrono::milliseconds)> blockingPause;
        // Tells, on threads of its own, when the sound server may answer the
        // microphone otherwise (it started or stopped, a source came or went,
        // the default one changed), and first, where it can, that the server
        // stopped answering (`unanswered`); made at start-up, kept while the
        // environment lives. Null: the microphone is read only when asked.
        std::function<std::unique_ptr<platform::audio::SoundServerSourceWatch>(std::function<void()> changed,
                                                                               std::function<void()> unanswered)>
            watchSoundServer;
        // Live listening's microphone; null: live listening cannot start.
        std::shared_ptr<platform::audio::AudioCaptureSource> liveSource;
        // Where live segments are written; empty: the private temporary folder.
        std::filesystem::path liveSegmentFolder;
        // Another program is playing sound; null: the sound server is asked.
        std::function<bool()> isOtherAudioPlaying;
        // Sets the application's light or dark look for an appearance (the shell's part).
        std::function<void(AppearanceMode)> applyApplicationAppearance;
        // Starts the memory-pressure watch; null: the system's trigger.
        std::function<std::unique_ptr<MemoryPressureWatch>(std::function<void()> onCritical)> watchMemoryPressure;
        // Turns the login item on; the result and errors are ignored.
        std::function<void()> enableLoginItem;
        // The private temporary folder, where a crash leaves its recording; empty: the process's.
        std::filesystem::path temporaryFolder;
        // The application's resources (the self-test's "model-test.wav"); empty: the built-in folder.
        std::filesystem::path resourceFolder;
        // The retry folder; empty: pendingDirectory().
        std::filesystem::path pendingFolder;
    };

    static std::shared_ptr<AppEnvironment> make(Services services);
    ~AppEnvironment();
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    // ---- observed state -------------------------------------------------
    platform::Observable<RecordingState> state;
    platform::Observable<std::vector<float>> levels{std::vector<float>(36, 0.035f)};
    platform::Observable<double> elapsed{0.0};
    platform::Observable<std::string> lastRaw;
    platform::Observable<std::string> lastCleaned;
    // lastRaw and lastCleaned are a note's transcript, the note taker's to
    // show; any other (a dictation, a file, live, a selection) is not.
    platform::Observable<bool> lastTranscriptIsNote{false};
    // What the user typed on Notes for the note shown there (typeNote); a
    // start that shows an unsaved note again sets it to what was typed for it.
    struct NoteTyping {
        std::string title;
        std::string notes;
        // The stored note they are typed for (a reopened or saved one shown),
        // and whether they are what the store holds of it (nothing to keep).
        std::optional<Uuid> storedNote;
        bool asStored = false;
        bool operator==(const NoteTyping&) const = default;
    };
    platform::Observable<NoteTyping> noteTyping;
    // A start showed an unsaved note again (restoreUnsavedNote).
    platform::Signal<> unsavedNoteRestored;
    // The last finished transcription's text of any kind, as Home shows it:
    // lastCleaned, except that a note kept for the note taker stays here
    // while lastCleaned goes back to the transcribe page's own beneath it.
    platform::Observable<std::string> latestCleaned;
    std::optional<TranscriptionOutput> lastOutput;  // announced by lastOutputChanged on every assignment
    platform::Signal<> lastOutputChanged;
    platform::Observable<std::optional<InsertionOutcome>> lastInsertion;
    // Why the last text was only copied, where the user is told (InsertionResult::message); empty otherwise.
    platform::Observable<std::string> lastInsertionMessage;
    platform::Observable<std::optional<std::string>> lastApplication;
    platform::Observable<std::optional<std::string>> hotkeyError;
    platform::Observable<std::optional<std::string>> testProgress;
    platform::Observable<std::optional<std::string>> testResult;
    platform::Observable<bool> hasBootstrapped{false};
    platform::Observable<TranscriptSource> recordingContext{TranscriptSource::dictation};
    platform::Observable<std::optional<Uuid>> lastRecordID;
    platform::Observable<int> appearanceVersion{0};
    platform::Observable<std::optional<std::string>> lastActionMessage;
    // The source of the last transcription when it heard no speech and the
    // user asked to be told (tellWhenNoSpeech): its own page says so. None
    // once any other transcription ends.
    platform::Observable<std::optional<TranscriptSource>> noSpeechHeard;
    // Why the last recording stopped by itself (its source was removed, the
    // sound server stopped) and the way out; empty: it did not. Goes at the
    // next start, once a microphone works again, or when the user closes it.
    platform::Observable<std::string> interruptionNote;
    // What became of a "Delete everything" an earlier run was ended before
    // finishing, carried out at this start (or why not, and the way out);
    // empty: nothing to tell. Shown until the user closes it, at every start.
    platform::Observable<std::string> deletionNotice;
    // Why the history is shown but cannot be changed, or is not saved at all
    // (the store's unsavedHistoryMessage), with the way out; empty: the store
    // writes. Told once the store's check has settled, until the user closes it.
    platform::Observable<std::string> storeNotice;
    // The kept recording Retry and Delete act on: the newest one not yet acted on.
    platform::Observable<std::optional<std::filesystem::path>> retryAudioURL;
    // Every recording in the retry folder, newest first (retryAudioURL among them).
    platform::Observable<std::vector<std::filesystem::path>> keptRecordings;
    platform::Observable<bool> isLiveListening{false};
    platform::Observable<std::string> liveStatus{std::string("Off")};
    // Why the last start of live listening did not happen; none after a
    // start that did, a stop, or while a start is under way.
    platform::Observable<std::optional<LiveStartProblem>> liveStartProblem;
    platform::Observable<std::vector<float>> liveLevels{std::vector<float>(36, 0.02f)};
    platform::Observable<std::string> livePreview;
    platform::Observable<bool> liveAudioPaused{false};
    platform::Observable<std::string> dictationPreview;
    platform::Observable<bool> recordingViaHotkey{false};
    platform::Observable<bool> recordingIsFormat{false};
    platform::Observable<bool> pendingHotkeyStop{false};
    platform::Observable<bool> targetWasTalvero{false};
    platform::Observable<std::optional<std::string>> targetBundleID;

    // ---- working state (not observed) -----------------------------------
    Uuid sessionGeneration = Uuid::random();
    bool previewInFlight = false;
    double lastPreviewCost = 0;
    bool liveSuspended = false;
    bool pendingMemoryUnload = false;
    std::string lastInsertionReason;  // InsertionResult::reason of the last text, for the log
    std::optional<Uuid> liveSessionRecordID;
    std::optional<std::filesystem::path> activeTranscriptionURL;
    // The transcription run whose worker is under way: its generation, what
    // it is for, and the stop its worker asks.
    struct RunningWork {
        Uuid generation;
        TranscriptSource source = TranscriptSource::dictation;
        std::stop_source stop;
        bool cancelled = false;  // by the user: the cancel ends with the work
    };
    std::optional<RunningWork> runningWork;
    MainTask timerTask, idleUnloadTask, previewTask, transcriptionWatchdog, audioActivityTask;
    std::shared_ptr<LiveAudioCapture> liveCapture;
    std::deque<LiveAudioCapture::Segment> liveQueue;  // oldest first
    bool liveProcessing = false;

    // The appearance in effect, process-wide (themedColor reads it).
    static AppearanceMode lastAppliedAppearance();
    static void setLastAppliedAppearance(AppearanceMode mode);

    // ---- environment ----------------------------------------------------
    // The default model is the one the engine holds.
    bool isDefaultModelActive() const;
    // Drops the oldest value and appends min(1, max(0.02, level)).
    static void pushLevel(platform::Observable<std::vector<float>>& meter, float level);
    // The model store calls this before deleting a model's files.
    void handleModelRemoval(const std::string& modelID);
    // The system's light/dark choice changed.
    void refreshSystemAppearance();

    // ---- shortcuts and recording ----------------------------------------
    void handleShortcutPress(ShortcutAction action);
    void handleShortcutRelease(ShortcutAction action);
    // The desktop lost the shortcuts for a while: a recording a shortcut
    // started goes on, and its key ends it once the shortcuts are back.
    void handleShortcutsLost();
    // The desktop refused a shortcut after granting it (it did not come back).
    void handleShortcutRefused();
    void toggleDictation(bool isFormat, bool viaHotkey);
    MainTask startRecording(TranscriptSource context, bool viaHotkey, bool isFormat);
    // Ends once the transcription run it starts has ended.
    MainTask stopRecording(bool interrupted);
    // A transcription under way is stopped first: its state stays
    // `cancelling` until its worker has ended and its files are gone, and
    // only then becomes idle with "Cancelled.".
    void cancelDictation();
    void resumeLiveAfterDictation();
    // Why a recording cannot start now, in the user's words with the way
    // out; nothing while one can.
    std::optional<std::string> busyReason() const;
    // A page's start refused because other work runs: logged as every refused
    // start is, with the page's own reason (the page shows it).
    void logRefusedStart(const std::string& reason) const;
    // A recording long enough to transcribe: at least 0.5 s and 8,000 samples.
    static bool isTranscribable(double duration, std::int64_t sampleCount);

    // ---- transcription run ----------------------------------------------
    MainTask stopAndTranscribe(std::filesystem::path url, bool insert, bool interrupted, Uuid generation,
                               double duration);
    MainTask retryTranscription();
    // The output of one recording, cut into 50 s pieces beyond 75 s. Runs on a
    // worker; a stop requested on `stop` ends it between reads and pieces with
    // WorkCancelled, its pieces removed.
    TranscriptionOutput transcribeRecordingAudio(const std::filesystem::path& url, const ModelDescriptor& model,
                                                 double duration, std::stop_token stop = {}) const;
    // The pieces' outputs joined as one of `duration` seconds; the pieces are
    // deleted whatever happens. Runs on a worker.
    TranscriptionOutput transcribePieces(const std::vector<std::filesystem::path>& pieces, const ModelDescriptor& model,
                                         double duration, std::stop_token stop = {}) const;
    // Watchdog seconds for a recording: max(30, 1.5 x duration + 15).
    static double watchdogTimeout(double duration);
    // Moves the recording into the retry folder (moveIntoRetryFolder) and
    // makes it the retry target; what moveIntoRetryFolder gives.
    std::optional<std::filesystem::path> keepAudioForRetry(const std::filesystem::path& url);
    // A recording kept where it was made, as the retry folder refused it (a
    // full disk): offered all the same, and the user told that a logout,
    // which empties that folder, loses it, with the way out; nothing when
    // `kept` is in the retry folder (KeptUntilLogout.cpp). `transcribed`:
    // the note shown unsaved, which Save note keeps (no Retry is offered).
    void noteKeptInPlace(const std::filesystem::path& kept, bool transcribed = false);
    std::filesystem::path retryFolder() const;
    // Rereads the retry folder into keptRecordings; when the target is gone,
    // the newest other recording becomes it.
    void refreshKeptRecordings();
    // Who answers a deletion the user asked for: the window they acted in
    // (Home's deletionNotice, a Settings alert), or a notification.
    enum class DeletionAnswer { notification, inWindow };
    // Deletes the retry target (a failure about it is dismissed with it); the
    // next kept recording becomes the target. A removal this computer refuses
    // is told (deletionNotice, and a notification unless `answer` is
    // inWindow) and tried again at each start.
    void deleteRetryRecording(DeletionAnswer answer = DeletionAnswer::notification);
    // "Delete everything": the kept recordings (the unsaved note among them)
    // written up to `asked` (none: now) are deleted, but the one under
    // transcription, whose transcript is saved after the ask. The ask is
    // noted on disk first; those this computer refuses to remove are no
    // longer offered, are told with the way out (deletionNotice, and a
    // notification unless `answer` is inWindow: the text is returned for the
    // window to show) and go at a later start.
    std::optional<std::string> deleteKeptRecordings(std::optional<std::filesystem::file_time_type> asked = std::nullopt,
                                                    DeletionAnswer answer = DeletionAnswer::notification);
    // "Delete everything" also takes the last transcript off the pages
    // (lastRaw, lastCleaned, lastOutput): its words went with it.
    void forgetShownTranscript();
    // Makes the newest kept note (`notes`), or the newest kept recording of
    // anything else, the retry target: Home offers dictations, the note
    // taker notes. False when none is kept.
    bool targetKept(bool notes);
    // The user closed deletionNotice: it is not told again.
    void dismissDeletionNotice();
    // Whether the store holds the record a recording's transcript was saved as.
    bool transcriptStored(const std::filesystem::path& recording);

    // ---- unfinished work ------------------------------------------------
    // The recording of the note whose transcript the note taker shows and
    // has not saved: kept in the retry folder (a kill leaves it offered as a
    // note), not among keptRecordings while the transcript is shown. "Save
    // note" stores it under the recording's id and deletes it; another
    // note's words in its place store it as "Untitled note" (waiting among
    // the kept recordings only if the store refuses it) (another
    // page's transcript does not: the note stays on Notes, see heldNote).
    std::optional<std::filesystem::path> unsavedNote;
    // Before a note is saved: a store the start could not write is opened
    // for writing again (ModelContainer::writeAgain); used, storeNotice no
    // longer says history is unsaved.
    void reopenStoreForSave();
    // The store written again: what the start said of it goes from storeNotice.
    void forgetUnsavedStoreNotice();
    std::string storeToldUnsaved_;  // what the start said of a store it could not write
    platform::Subscription storeSaves_;
    // Recordings kept in the temporary folder because the retry folder refused them.
    std::set<std::filesystem::path> keptInPlace_;
    std::string keptInPlaceNotice_;  // what storeNotice says of them, while it does
    // Why the retry folder refused the last of them, and the way out.
    std::string keptInPlaceCause_;
    std::string keptInPlaceWayOut_;
    // What keptInPlaceNotice_ says as they stand, `shown` the note shown unsaved.
    std::string keptInPlaceText(const std::optional<std::filesystem::path>& shown) const;
    // keptInPlaceNotice_ told again as they stand now.
    void retellKeptInPlace();
    // `notice` without keptInPlaceNotice_ at its end.
    std::string withoutKeptInPlaceNotice(std::string notice) const;
    // The unsaved note's transcript once another page's (a file's, a
    // dictation's) has taken lastRaw: the note taker still shows it.
    struct HeldNote {
        std::string raw;
        std::string cleaned;
        double seconds = 0;
    };
    std::optional<HeldNote> heldNote() const;
    // Keeps a transcribed note's recording as the unsaved note, its words
    // beside it, so a start after a kill shows it as transcribed.
    void holdUnsavedNote(const std::filesystem::path& recording);
    // At the start: the newest kept note whose words were kept becomes the
    // unsaved note again (heldNote), with its words; true when one did.
    bool restoreUnsavedNote();
    // Words kept for any recording but the unsaved note's go (a note saved,
    // discarded, deleted or let go; a partial copy a kill left), except
    // what was typed for a note still waiting for its transcription.
    void dropStrayNoteWords();
    // "New note": the unsaved note is let go, its recording deleted.
    void discardUnsavedNote();
    // The note taker's title and notes as the user types them: kept with the
    // note they are typed for, being recorded, transcribed or shown unsaved
    // (a quit, a kill or a let-go keeps them; a kept note's retry brings
    // them back).
    void typeNote(NoteTyping typed);
    // Another note is shown in its place: the unsaved note is stored with
    // its words, length and what was typed for it ("Untitled note" when no
    // title was). Had it no words to store, its recording waits among the
    // kept recordings; should the store refuse it, it stays the unsaved
    // note, its words kept beside its recording until a save stores them.
    enum class NoteLetGo { none, stored, wordless, refused };
    NoteLetGo releaseUnsavedNote();
    // The application quits: a recording under way is stopped and kept for
    // a retry as what it was, as is the recording of a transcription under
    // way (its answer is dropped); the unsaved note stays kept. Logged, and
    // the user told by a notification (Home offers it at the next start);
    // true when something was kept.
    bool keepWorkForQuit();
    void scheduleIdleUnload();

    // ---- finishing ------------------------------------------------------
    // `recording`: the file the output came from. It goes once the transcript
    // is stored, or before the text is delivered when nothing stores it (a
    // command, silence, history off), so that a kill never leaves a
    // recording of work shown as done; a note's is kept (holdUnsavedNote).
    void finishTranscription(const TranscriptionOutput& output, bool insert, double duration,
                             const std::optional<std::filesystem::path>& recording = std::nullopt);
    std::string textForInsertion(const std::string& text) const;

    // ---- start-up -------------------------------------------------------
    // Once, at the first appearance of the main window: what the window shows.
    void bootstrap();
    // Once, when the main window's first frame is up (bootstrap() first when
    // it has not run): the microphone read and the store's integrity check,
    // off the main thread, then the start-up's writes; from then on the
    // microphone is read again whenever the sound server tells of a change.
    void finishBootstrap();
    // Reads the microphone on a worker into the permission centre; one read
    // at a time, and one asked for during it runs after it, so the state
    // stored last is the newest answer.
    static MainTask readMicrophone(std::weak_ptr<AppEnvironment> weak);
    // After a recording (`live`: live listening) stopped by itself: asks the
    // sound server what remains, then tells the user why and the way out.
    static MainTask explainInterruption(std::weak_ptr<AppEnvironment> weak, bool live);
    // Once the store's integrity check has answered: the history pruned, the
    // store's first write.
    static MainTask writeAfterStoreCheck(std::weak_ptr<AppEnvironment> weak);
    void applyAppearance(AppearanceMode mode, bool force);
    // The shortcuts from the settings, registered anew. Start-up calls it before
    // the main window shows (bootstrap() then leaves them as they are): a key
    // pressed as soon as the window is up must be heard, and on a busy machine
    // the first frame and the start-up after it can take seconds.
    void registerHotkeys();
    // hotkeyError from the manager's lastErrors.
    void showHotkeyErrors();
    void installMemoryPressureHandler();
    void preloadActiveModel();
    // Moves recordings a crash left (RecordingFiles.h) into the retry folder
    // as what they were, their headers set to the samples on disk; the newest
    // becomes the retry target. One whose transcript is stored is deleted.
    void recoverOrphanedRecordings();
    // Deletes kept recordings whose transcript is stored (a kill came between
    // the save and the deletion).
    void removeStoredKeptRecordings();
    // Removes the temporary audio processes that ended left: their folders on
    // disk, and previews, live segments and pieces in the private folder.
    void removeLeftoverTemporaryAudio();
    // Deletes retry files older than seven days.
    static void prunePendingAudio(const std::filesystem::path& folder, WallTime now);

    // ---- model residency ------------------------------------------------
    // Loads the row 1.2 s later unless busy or live listening by then.
    static MainTask preloadAfterDelay(std::weak_ptr<AppEnvironment> weak, ModelDescriptor model);
    // Unloads after `seconds` unless cancelled or busy by then.
    static MainTask idleUnloadAfterDelay(std::weak_ptr<AppEnvironment> weak, double seconds);
    // Critical memory pressure: unload now, or once the current work ends.
    void handleMemoryPressure();
    void unloadModelNow();
    // Loads the row and transcribes the sample recording (English); reports
    // through testProgress and testResult only.
    MainTask runModelSelfTest(ModelDescriptor model);
    std::optional<std::filesystem::path> sampleRecordingURL() const;
    // "<message> · <whole percent>%".
    static std::string progressText(const std::string& message, double fraction);

    // ---- phone link -----------------------------------------------------
    // `text` trimmed and cleaned as the settings say (mode, custom rules, the
    // vocabulary, digits); empty when nothing but white space is left.
    std::string cleanWithSettings(const std::string& text) const;
    platform::Observable<std::optional<std::string>> companionLastTranscript;  // last text sent to a phone
    platform::Observable<std::optional<std::string>> companionLastDevice;      // the phone it went to
    // A paired phone's recording: written 0600 to the private temporary
    // folder, transcribed with the selected model and cleaned; `reply` gets the
    // text, or nothing when it failed (the task then ends with the error).
    // When the engine fails, the recording goes to the retry folder as a
    // failed dictation's does; on every other path its file is deleted.
    // Not part of the session generation.
    static MainTask transcribeCompanionAudio(std::weak_ptr<AppEnvironment> weak, std::vector<std::uint8_t> audio,
                                             std::function<void(std::optional<std::string>)> reply);
    // The engine has answered: the cleaned text; a "file" record with the
    // phone as its application when history is on; the file deleted.
    std::string finishCompanionTranscript(const TranscriptionOutput& output, const ModelDescriptor& model,
                                          const std::filesystem::path& file);
    // The engine failed on the phone's recording `file` with `why`: it is
    // kept for a retry and becomes the retry target; with no dictation under
    // way the failure is shown as a dictation's is, so the retry is at hand.
    void keepCompanionAudioForRetry(const std::filesystem::path& file, const std::string& why);
    // The server sent `text` to the phone `deviceName`.
    void handleCompanionTranscript(const std::string& text, const std::string& deviceName);
    // Starts or stops the phone link as companionEnabled says (bootstrap, then every change).
    void updatePhoneLink();
    // Installs the server's handlers and follows the setting (construction).
    void wirePhoneLink();
    // Deletes phone recordings a crash left in companionAudioFolder() (start-up).
    void removeLeftoverPhoneRecordings();
    // Where phone recordings are written: Services::temporaryFolder or the private one.
    std::filesystem::path companionAudioFolder() const;
    platform::Subscription companionSetting;

    // ---- preview --------------------------------------------------------
    void mergeDictationPreview(const std::string& text);

    // ---- live listening -------------------------------------------------
    // `interactive`: the user asked, so the microphone prompt may be shown.
    MainTask startLiveListening(bool interactive);
    // `persist`: also turn liveModeEnabled off; `feedback`: the cancel cue.
    void stopLiveListening(bool persist, bool feedback);
    void startAudioActivityMonitor();
    // Takes the segment's file: queued, or deleted when not listening or paused.
    void enqueueLiveSegment(LiveAudioCapture::Segment segment);
    void drainLiveQueue();
    // The live capsule's cancel button: Ctrl+Z after a typed insertion, then stop.
    void undoLiveInsertionAndStop();
    // Always deletes the segment's file; failures show as "Could not transcribe".
    static MainTask transcribeLiveSegment(std::weak_ptr<AppEnvironment> weak, LiveAudioCapture::Segment segment);
    void processLiveSegment(const TranscriptionOutput& output, double duration);
    void performVoiceCommand(VoiceCommandAction action);

    // ---- files, notes, history, selection cleanup, learning --------------
    // Transcribes an audio file from idle or failed (otherwise nothing): no
    // insertion, a record with source "file" named `shownName` (the user's
    // name for a private copy; none: the file's own name). A file that is
    // not audio, or holds none, fails with a message naming it. Escape
    // cancels; the file itself is never moved or deleted, unless it is
    // `ownCopy`, a private copy made for this run: then it is removed (on a
    // worker) before the run ends, also when the run does not start. Never throws.
    MainTask transcribeFile(std::filesystem::path url, std::optional<std::string> shownName = std::nullopt,
                            bool ownCopy = false);
    // A file made on a worker as the first part of its run: a private copy of
    // the user's. `make` asks its stop as it goes and throws WorkCancelled
    // once stopped (nothing of it left), or an exception whose words are for
    // the user, which `failed` is told on the main thread.
    struct FileToMake {
        std::function<std::filesystem::path(std::stop_token)> make;
        std::function<void(const std::string&)> failed;
    };
    // transcribeFile of the own copy `copy` makes, named `shownName`: the run
    // (busy, Escape and Cancel, refused starts) begins with the copy, so a
    // Cancel while it is made stops it and ends as a cancelled run does.
    MainTask transcribeFile(FileToMake copy, std::string shownName);
    // Stores a note cleaned in the cleanup setting's mode, even with history
    // off; `title` is its application name. True when it was written; a
    // failed save leaves its own recording kept.
    bool saveNote(const std::string& text, const std::string& title, std::optional<std::string> notes);
    // Why the store refused the last save of a dictation or a note, in the
    // user's words with the way out; empty when not known.
    std::string lastSaveRefusal() const;
    // Deletes every transcript record.
    void clearHistory();
    // The cleanup shortcut: cleans the selected text on a worker, then (back
    // on the main thread) replaces that same selection, or copies the result
    // when the selection changed or cannot be written. A press while one
    // cleanup runs is ignored.
    void cleanupSelection();
    // Learns at most three word fixes from `recognized` to `edited` as
    // vocabulary entries, skipping terms already there in any case.
    void learnCorrections(const std::string& recognized, const std::string& edited);
    // The last transcript was edited: learns against its record's raw text.
    void learnFromEdit(const std::string& editedText);
    // "Word learned" with "<term> → <replacement>", when the user allows it.
    void postWordLearnedNotification(LearnedCorrection correction);
    // A notification from this application, when the user allows them.
    void postUserNotification(const std::string& title, const std::string& body);

    const Services& services() const { return services_; }
    // The record operations on the container; null without one.
    TranscriptHistory* history() const { return history_.get(); }
    MainContext& context() const { return *services_.context; }
    WallTime now() const { return services_.clock->now(); }

private:
    explicit AppEnvironment(Services services);
    void wire();

    SettingsStore& settings() const { return *services_.settings; }
    ModelStore& modelStore() const { return *services_.modelStore; }
    ModelDescriptor selectedModel() const;
    // The languageCode setting; safe on a worker.
    std::string languageCode() const;

    void playCue(SoundFeedback::Cue cue) const;
    // Live listening could not start: the mode is stored off, the status and
    // the problem set, and a start the user asked for posts a notification
    // (the tray's menu closes and no window may be open).
    void refuseLiveStart(bool interactive, const std::string& status, LiveStartProblem problem);
    void showStatus(const std::string& title, const std::string& symbol, double seconds);
    void hideStatus() const;
    void hideCapsule() const;
    // Sets lastInsertion and lastInsertionMessage; a message also goes to lastActionMessage.
    void setInsertionResult(const InsertionResult& result);
    void startRecordingTimer();
    void startDictationPreview();
    void armTranscriptionWatchdog(const std::filesystem::path& url, const Uuid& generation, double duration);
    void transcriptionTimedOut(const std::filesystem::path& url, const Uuid& generation);
    void endTranscriptionRun(bool keep, const std::filesystem::path& url);
    // A run's worker is starting: the stop token it is to ask.
    std::stop_token beginRunWork(const Uuid& generation, TranscriptSource source);
    // A run's worker has ended and its files are gone: a cancel waiting for
    // it now ends (idle, "Cancelled.", the cue). True when it was cancelled.
    bool endRunWork(const Uuid& generation);
    // The dictation's start was refused because something else runs: said in
    // the status panel and the log.
    void refuseBusyStart();
    // The end of a cancel: idle, "Cancelled." (but for a recording), the cue.
    void settleCancel(RecordingState::Kind kind);
    void applySelectionCleanup(const std::string& selection, const std::string& cleaned);

    // Both ways into a file's run: `copy`, when given, makes `url` first.
    MainTask runFileTranscription(std::optional<FileToMake> copy, std::filesystem::path url,
                                  std::optional<std::string> shownName, bool ownCopy);
    // The context of an environment still there; null once it is gone.
    static std::shared_ptr<MainContext> contextOf(const std::weak_ptr<AppEnvironment>& weak);
    static MainTask recordingTimerLoop(std::weak_ptr<AppEnvironment> weak);
    static MainTask watchdogTask(std::weak_ptr<AppEnvironment> weak, std::filesystem::path url, Uuid generation,
                                 double timeout);
    // Releases the engine's model on a worker, then clears the active model.
    static MainTask unloadModel(std::weak_ptr<AppEnvironment> weak);
    static MainTask runDictationPreviewLoop(std::weak_ptr<AppEnvironment> weak);
    static MainTask refreshDictationPreview(std::weak_ptr<AppEnvironment> weak);
    static MainTask stopAfterPendingRelease(std::shared_ptr<AppEnvironment> self);
    static MainTask audioActivityLoop(std::weak_ptr<AppEnvironment> weak);
    static MainTask drainLiveSegment(std::weak_ptr<AppEnvironment> weak, LiveAudioCapture::Segment segment);
    // Asks the sound server (any thread: it may wait on a stuck one).
    std::function<bool()> otherAudioQuestion() const;

    // ---- kept recordings the user deleted (KeptRecordingDeletion.cpp) ----
    // What a sweep of the recordings asked for did: how many went, and those
    // this computer refused to remove with the error (errno) it gave.
    struct RecordingRemovals {
        int deleted = 0;
        std::vector<std::pair<std::filesystem::path, int>> refused;
        bool refusedFile(const std::filesystem::path& file) const;
    };
    // Reads the deletion an earlier run noted and could not finish.
    void loadRecordingDeletionAsk();
    // Adds to the deletion asked for (every recording written up to `upTo`,
    // `named`) and notes it on disk before anything is removed.
    void askRecordingDeletion(std::optional<std::filesystem::file_time_type> upTo,
                              std::optional<std::filesystem::path> named);
    // Removes every recording asked for, in the retry folder and, at the
    // start (`atStart`), those a crash left in the temporary folder, but the
    // one under transcription; what is refused stays asked (on disk too).
    RecordingRemovals carryOutRecordingDeletion(bool atStart);
    // Removes a recording whose words are done with (stored, typed with
    // history off, a command, nothing said, cancelled); one this computer
    // refuses to remove is asked to be deleted by name and told, so that no
    // start offers it back.
    void discardRecording(const std::filesystem::path& recording);
    // A recording whose removal this computer refused (`error`), as
    // discardRecording tells it.
    void noteRefusedDiscard(const std::filesystem::path& recording, int error);
    // The recorder stopped and its recording discarded (a cancel).
    void cancelRecorder();
    // Whether `file` is asked to be deleted: it is not offered, nor recovered.
    bool askedToDelete(const std::filesystem::path& file) const;
    // Sets deletionNotice from the store's and the recordings' parts; tells
    // the refused removals in the user's words (also logged, and notified
    // unless the window answers). The text about the recordings, when some
    // were refused.
    std::optional<std::string> tellRecordingRemovals(const RecordingRemovals& removals,
                                                     DeletionAnswer answer = DeletionAnswer::notification);
    void showDeletionNotice();
    // The temporary folder a crash leaves recordings in; empty when there is none.
    std::filesystem::path recordingTemporaryFolder() const;

    Services services_;
    std::unique_ptr<TranscriptHistory> history_;  // with a container
    std::unique_ptr<MemoryPressureWatch> memoryPressureSource_;
    std::unique_ptr<platform::audio::SoundServerSourceWatch> soundServerWatch_;
    // The start under way came from the shortcut (a release during the
    // permission answer then counts even before recordingViaHotkey is set).
    bool startViaHotkey_ = false;
    bool selectionCleanupRunning_ = false;
    bool finishedBootstrap_ = false;
    bool microphoneReading_ = false;  // readMicrophone is under way
    bool microphoneStale_ = false;    // and the server changed since it asked
    // The failed state is a start the microphone refused: it ends once the
    // microphone's state changes (it works, or another cause holds, which the
    // hero then names), so its banner does not tell what no longer holds.
    bool failedForMicrophone_ = false;
    // The recorder starts its stream on a worker: nothing else touches it meanwhile.
    bool recorderStarting_ = false;
    // A start's question to the sound server is out (the press waits for it).
    bool startAsking_ = false;
    // The source the last start's read found it would record from: what its
    // recording tells of (empty: it cannot be told).
    std::string recordingSource_;
    // Live listening was wanted but had no microphone (none at its start,
    // or its source went): it starts once the microphone works.
    bool liveAwaitsMicrophone_ = false;
    platform::Subscription microphoneChanged_;
    bool hotkeysRegistered_ = false;
    // Status panels shown so far: tells whether a run's outcome replaced its "Transcribing…".
    std::uint64_t statusShows_ = 0;
    // What the note taker showed of the unsaved note; another text lets it go.
    std::string unsavedNoteRaw_;
    std::string unsavedNoteCleaned_;
    double unsavedNoteSeconds_ = 0;
    // The unsaved note stored as it is let go for another: under the title
    // typed for it ("Untitled note" when none was), with the notes typed.
    bool storeLetGoNote();
    // Its words file as the note stands now (with what was typed for it).
    void writeUnsavedNoteWords();
    // The id of the note being recorded, or transcribed before it is held.
    std::optional<Uuid> noteInTheMaking() const;
    // noteTyping kept with the note it is typed for: the one being recorded
    // or transcribed, else the unsaved note.
    void keepNoteTyping();
    // A kept note's retry: what was typed for it comes back to the page.
    void adoptKeptNoteTyping(const std::filesystem::path& recording);
    // At the start, no unsaved note shown: what was typed for no recording
    // (a blank page, edits of a stored note) comes back to the page.
    void restorePageTyping();
    platform::Subscription unsavedNoteWatch_;
    // Set while a note gives lastCleaned back to the page it came from: latestCleaned keeps the note's.
    bool givingBackOwn_ = false;
    platform::Subscription latestCleanedWatch_;
    // The recordings asked to be deleted that are not gone yet, as noted beside the retry folder.
    std::optional<std::filesystem::file_time_type> recordingsAskedUpTo_;
    std::set<std::string> recordingsAskedByName_;
    bool recordingAskNoted_ = true;  // false: the note could not be written
    // deletionNotice's parts: the store's interrupted deletion, the recordings refused.
    std::string storeDeletionNotice_;
    std::string recordingsGoneNotice_;  // recordings asked before the last quit, deleted at this start
    std::string recordingDeletionProblem_;
};

// The retry folder: "Talvero Vurer/Pending" in the data folder, or in the
// temporary folder when there is no data folder. Not created here.
std::filesystem::path pendingDirectory();

// Moves `file` into `folder` under keptRecordingName (RecordingFiles.h: its
// purpose and UUID kept; the folder is created 0700, the file made 0600):
// a rename, or across file systems a copy under a temporary name, flushed to
// disk and renamed into place before the source is removed. Nothing when
// the file does not exist; `file` itself when it cannot be moved.
std::optional<std::filesystem::path> moveIntoRetryFolder(const std::filesystem::path& file,
                                                         const std::filesystem::path& folder);

}  // namespace talvero
