/*
 * Drives the page that records, listens live, imports audio files and shows the latest transcript.
 * What the recorder and transcript show is read from AppEnvironment and its services on each call,
 * and observers set up in the constructor emit changed() so the page reads again. The model itself
 * holds the page's own state: the raw or cleaned view, open dialogs, the drop highlight and the
 * import banner. Imports and drops pass through refusal() and then startImport(), which hands the
 * environment a copy job to run. A note's transcript and failure share the same environment values
 * but are filtered out here.
 */
#include "talvero/pages/TranscribeModel.h"

#include "talvero/pages/DesktopAccessTexts.h"

#include "ombrisonic/foundation/Folders.h"
#include "talvero/AppEnvironment.h"
#include "talvero/AudioFileMessages.h"
#include "talvero/ModelStore.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/ShownFileName.h"
#include "talvero/WorkCancelled.h"
#include "talvero/pages/AudioImport.h"
#include "talvero/pages/HomeTexts.h"

#include <exception>
#include <stdexcept>

namespace talvero::pages {

TranscribeModel::TranscribeModel(std::shared_ptr<AppEnvironment> env, Services services, QObject* parent)
    : ViewModel(parent), env_(std::move(env)), services_(std::move(services)) {
    // The rest of the class uses env_ without a check, so a null one must stop construction.
    if (!env_) throw std::invalid_argument("The transcribe page needs the application environment.");
    AppEnvironment& e = *env_;
    track(e.state);
    track(e.isLiveListening);
    track(e.levels);
    track(e.liveLevels);
    track(e.elapsed);
    // lastOutput is a plain optional that cannot be observed, so this signal stands in for it.
    // Code that changes lastOutput has to emit it, as clearTranscript() does.
    track(e.lastOutputChanged);
    track(e.lastRaw);
    track(e.lastCleaned);
    track(e.lastRecordID);
    track(e.lastTranscriptIsNote);
    // Generic, so the same callback fits settings of different value types.
    const auto redraw = [this](const auto&) { Q_EMIT changed(); };
    SettingsStore& settings = *e.services().settings;
    keep(settings.defaultModelID.observe(redraw));
    keep(settings.languageCode.observe(redraw));
    keep(settings.cleanupModeRaw.observe(redraw));
    keep(settings.shortcuts.observe(redraw));
    keep(settings.pushToTalk.observe(redraw));
    // The permissions service may be absent. The getters that use it make the same check.
    if (const auto& permissions = e.services().permissions) {
        track(permissions->accessibility);
        track(permissions->microphone);
    }
    track(e.services().modelStore->installedIDs);
    // A banner saying other work is under way ends with that work.
    keep(e.state.observe([this](const RecordingState& state) {
        // Only banners set with whileBusy go this way. A message about an unreadable file stays up
        // when the state becomes ready.
        if (importErrorWhileBusy_ && state.canStart()) dismissImportError();
    }));
    // A file in which nothing was heard is answered here, naming it: its
    // empty transcript alone would look like nothing happened.
    // Told until a later transcription ends.
    keep(e.noSpeechHeard.observe([this](const std::optional<TranscriptSource>& heard) {
        // An empty value and any source other than a file both land here. They take down a
        // no-speech banner but leave other import errors alone.
        if (heard != TranscriptSource::file) {
            if (importErrorIsNoSpeech_) dismissImportError();
            return;
        }
        // For a file run this value is taken as the file's name. If it is missing or empty, the
        // message does without a name.
        const auto name = env_->lastApplication.get();
        setImportError(name && !name->empty() ? "No speech detected in " + fileInMessage(*name) + "."
                                              : std::string("No speech detected."));
        // Must follow setImportError(), which resets this flag to false.
        importErrorIsNoSpeech_ = true;
    }));
}

TranscribeModel::~TranscribeModel() = default;

// ---- the recorder card ------------------------------------------------------

const ModelDescriptor& TranscribeModel::selectedModel() const {
    return ModelDescriptor::selected(env_->services().settings->defaultModelID.get());
}

bool TranscribeModel::isModelInstalled() const {
    // Looks up the id of the resolved descriptor, not the stored setting, so the answer concerns
    // the same model that selectedModel() returns.
    return env_->services().modelStore->installedIDs.get().count(selectedModel().id) != 0;
}

std::string TranscribeModel::statusWord() const {
    const auto& permissions = env_->services().permissions;
    // With no permissions service there is no microphone state to report, so the word comes from
    // the recording state alone.
    if (!permissions) return transcribeStatusWord(pageState(), env_->isLiveListening.get());
    return transcribeStatusWord(pageState(), env_->isLiveListening.get(), permissions->microphone.get());
}

std::string TranscribeModel::timerText() const {
    // The last output is passed on only when it is not a note's. Otherwise the idle clock would
    // show the length of a note that this page does not display.
    return heroClockText(
        transcribeElapsedSeconds(env_->state.get(), env_->isLiveListening.get(), env_->elapsed.get(),
                                 showsOwnTranscript() ? env_->lastOutput : std::optional<TranscriptionOutput>()));
}

bool TranscribeModel::isRecording() const { return env_->state.get().kind == RecordingState::Kind::recording; }

bool TranscribeModel::isBusy() const { return pages::isBusy(env_->state.get()); }

bool TranscribeModel::isStarting() const {
    return env_->state.get().kind == RecordingState::Kind::requestingPermission;
}

bool TranscribeModel::microphoneWorks() const {
    const auto& permissions = env_->services().permissions;
    // A missing permissions service counts as a working microphone, so the page does not report a
    // problem it cannot check.
    return !permissions || permissions->microphone.get() == PermissionsCenter::MicrophoneState::granted;
}

bool TranscribeModel::isCancelling() const { return env_->state.get().cancelling; }

bool TranscribeModel::isLiveListening() const { return env_->isLiveListening.get(); }

bool TranscribeModel::meterActive() const { return isRecording() || isLiveListening(); }

std::vector<float> TranscribeModel::levels() const {
    // Recording is asked first, so its levels win if live listening is on as well. With neither
    // active the meter gets a fixed idle pattern.
    if (isRecording()) return env_->levels.get();
    if (isLiveListening()) return env_->liveLevels.get();
    return transcribeIdleLevels();
}

TranscribeActions TranscribeModel::actions() const {
    return transcribeActions(pageState(), isLiveListening(), isModelInstalled());
}

ChoiceMenu TranscribeModel::modelMenu() const { return modelChoiceMenu(env_->services().settings->defaultModelID.get()); }

ChoiceMenu TranscribeModel::languageMenu() const {
    return languageChoiceMenu(env_->services().settings->languageCode.get());
}

ChoiceMenu TranscribeModel::cleanupMenu() const {
    return cleanupChoiceMenu(env_->services().settings->cleanupModeRaw.get());
}

std::vector<std::string> TranscribeModel::hintKeys() const {
    const auto& permissions = env_->services().permissions;
    // Without a permissions service, accessibility counts as not granted.
    const bool trusted = permissions && permissions->accessibility.get();
    return dictationTrigger(env_->services().settings->keyCombo(ShortcutAction::dictation), trusted,
                            env_->services().hotkeys.get())
        .keys;
}

std::string TranscribeModel::hintText() const {
    return shortcutHintText(env_->services().settings->pushToTalk.get());
}

// Returned by value because the idle state put in place of a note's failure is a temporary. Status
// word, actions and failure message go through here, so a failed note reads as idle in each of
// them.
RecordingState TranscribeModel::pageState() const {
    const RecordingState& state = env_->state.get();
    // A note's failure is the note taker's to show.
    if (state.kind == RecordingState::Kind::failed && state.source == TranscriptSource::note) return RecordingState::idle();
    return state;
}

std::optional<std::string> TranscribeModel::failureMessage() const {
    // Goes through pageState(), so a failed note gives no message here.
    const RecordingState state = pageState();
    if (state.kind != RecordingState::Kind::failed) return std::nullopt;
    return state.message;
}

void TranscribeModel::toggleRecording() {
    // Decided on the environment's own state, not on pageState(), because the button acts on
    // whatever is really running, a note included.
    switch (recordButtonAction(env_->state.get())) {
    case RecordButtonAction::cancel: env_->cancelDictation(); break;
    case RecordButtonAction::stop: env_->stopRecording(false); break;
    case RecordButtonAction::start: env_->startRecording(TranscriptSource::dictation, false, false); break;
    }
}

void TranscribeModel::stopAndTranscribe() { env_->stopRecording(false); }

void TranscribeModel::cancelDictation() { env_->cancelDictation(); }

void TranscribeModel::startLiveListening() {
    // Starting from the page also switches the stored live mode setting on, before listening
    // begins.
    env_->services().settings->liveModeEnabled.set(true);
    env_->startLiveListening(true);
}

void TranscribeModel::stopLiveListening() { env_->stopLiveListening(true, true); }

void TranscribeModel::trySample() {
    // Busy, the sample is refused as an import is: said on the page, not only logged.
    if (!env_->state.get().canStart()) {
        // The true marks the banner as a busy one, so the state observer removes it once new work
        // can start.
        setImportError(busyImportNaming(*env_, sampleRecordingName), true);
        return;
    }
    // The callback is optional. Without it the request does nothing.
    if (services_.transcribeSample) services_.transcribeSample();
}

void TranscribeModel::chooseModel(const std::string& id) { env_->services().settings->defaultModelID.set(id); }

void TranscribeModel::chooseLanguage(const std::string& code) { env_->services().settings->languageCode.set(code); }

void TranscribeModel::chooseCleanup(const std::string& raw) { env_->services().settings->cleanupModeRaw.set(raw); }

void TranscribeModel::dismissFailure() { pages::dismissFailure(env_->state); }

// ---- page state -------------------------------------------------------------

void TranscribeModel::setShowRaw(bool raw) {
    // An unchanged value emits nothing, so a view that writes its state back does not set off
    // another redraw. The other setters of page flags do the same.
    if (showRaw_ == raw) return;
    showRaw_ = raw;
    Q_EMIT changed();
}

void TranscribeModel::setShowImporter(bool open) {
    if (showImporter_ == open) return;
    showImporter_ = open;
    Q_EMIT changed();
}

void TranscribeModel::setShowClearConfirmation(bool open) {
    if (showClearConfirmation_ == open) return;
    showClearConfirmation_ = open;
    Q_EMIT changed();
}

void TranscribeModel::setImportError(std::string message, bool whileBusy) {
    importError_ = std::move(message);
    // Both flags are rewritten with each message, since they describe the banner now showing. A
    // flag left over from an earlier one would let an unrelated event take down the new message.
    importErrorWhileBusy_ = whileBusy;
    importErrorIsNoSpeech_ = false;
    Q_EMIT changed();
}

void TranscribeModel::dismissImportError() {
    // With no banner up this is silent, so callers may dismiss without checking first.
    if (!importError_) return;
    importError_.reset();
    importErrorWhileBusy_ = false;
    importErrorIsNoSpeech_ = false;
    Q_EMIT changed();
}

void TranscribeModel::setDropTargeted(bool targeted) {
    if (isDropTargeted_ == targeted) return;
    isDropTargeted_ = targeted;
    Q_EMIT changed();
}

// ---- import and drop ----------------------------------------------------------

void TranscribeModel::handleImportResult(const std::optional<std::string>& error,
                                         const std::vector<std::filesystem::path>& files) {
    // An error takes precedence over any files. Of several files only the first is imported, and
    // an empty list without an error does nothing.
    if (error) {
        setImportError(*error);
        return;
    }
    if (!files.empty()) importFile(files.front());
}

void TranscribeModel::importFile(const std::filesystem::path& file) {
    if (const auto refused = refusal(file)) {
        // refusal() returns just text, so comparing it with the busy message tells the two kinds
        // apart. A busy refusal goes away when the work ends, while one about an unreadable file
        // stays until dismissed or replaced.
        setImportError(*refused, *refused == busyImportMessage(*env_, file));
        return;
    }
    startImport(file, kImportCopyPrefix);
}

std::optional<std::string> TranscribeModel::refusal(const std::filesystem::path& file) const {
    // A document, a picture, an archive or a video says so at once, whichever
    // way it came; what is not a regular file is refused by the copy, naming it.
    std::error_code error;
    // This overload reports trouble through the error code instead of throwing. A missing path or
    // a folder gives false and passes on to the checks below. The type is tested before the busy
    // state, so a picture dropped during a recording is called unreadable, and the user is not
    // told to try it again later.
    if (std::filesystem::is_regular_file(file, error) && !isAudioFile(file)) {
        return notReadableAudioMessage(userFileName(file));
    }
    if (!env_->state.get().canStart()) return busyImportMessage(*env_, file);
    return std::nullopt;
}

std::string TranscribeModel::busyImportMessage(const AppEnvironment& env, const std::filesystem::path& file) {
    return busyImportNaming(env, userFileName(file));
}

std::string TranscribeModel::busyImportNaming(const AppEnvironment& env, std::string_view shownName) {
    // A running file is looked for first and outranks the recording context, so the message names
    // the file even if that context still says note.
    const bool fileRuns = env.runningWork && env.runningWork->source == TranscriptSource::file;
    // The work named as what it is, with where it ends.
    const bool note = !fileRuns && env.recordingContext.get() == TranscriptSource::note;
    const bool recording = env.state.get().kind == RecordingState::Kind::recording;
    std::string why;
    if (fileRuns) {
        why = "another file is being transcribed. Import it again when that one has finished, or cancel it.";
    } else if (note && recording) {
        why = "a note is being recorded on Notes. Stop it there, then import the file again.";
    } else if (note) {
        why = "a note is being transcribed. Import the file again when it has finished.";
    } else {
        // Whatever is neither a file nor a note is described as a dictation.
        why = "a dictation is under way. Import it again when it has finished.";
    }
    return fileInMessage(shownName, true) + " was not transcribed: " + why;
}

// Accepts any drag that carries a URL, audio or not. Refusing is left to handleDrop(), which can
// say why in the banner.
bool TranscribeModel::acceptsDrag(const QList<QUrl>& urls) { return !urls.isEmpty(); }

bool TranscribeModel::offersAudio(const QList<QUrl>& urls) {
    // Only the first URL is judged, the same one handleDrop() would import. Remote URLs are ruled
    // out before the conversion to a path.
    if (urls.isEmpty() || !urls.front().isLocalFile()) return false;
    return isAudioFile(localFileOfURL(urls.front()));
}

// Returns true only when an import was started. A refused drop returns false with the reason in
// the banner, and an empty one returns false silently.
bool TranscribeModel::handleDrop(const QList<QUrl>& urls) {
    if (urls.isEmpty()) return false;
    std::filesystem::path file;
    try {
        file = localFileOfURL(urls.front());
    } catch (const ImportError& error) {
        // The URL could not be turned into a local file. The error's own text is fit to show as it
        // is.
        setImportError(error.what());
        return false;
    }
    if (const auto refused = refusal(file)) {
        setImportError(*refused, *refused == busyImportMessage(*env_, file));
        return false;
    }
    startImport(std::move(file), kDropCopyPrefix);
    return true;
}

std::string TranscribeModel::userFileName(const std::filesystem::path& source) {
    const std::string name = source.filename().string();
    // A path that ends in a separator has an empty filename, so "/music/" is shown whole instead
    // of as nothing.
    return name.empty() ? source.string() : name;
}

void TranscribeModel::startImport(std::filesystem::path source, std::string_view prefix) {
    // A new import supersedes what the banner said of the one before.
    dismissImportError();
    // Started after the old banner is gone, so a failure the new run reports at once is not wiped.
    // The environment is passed on as a weak pointer and the model as a QPointer, and the task is
    // kept in lastImport_.
    lastImport_ = runImport(env_, QPointer<TranscribeModel>(this), std::move(source), services_.copyFolder,
                            std::string(prefix));
}

// Takes its arguments by value because the two callbacks built here are run after this call may
// have returned. If the environment is already gone, an empty task comes back.
MainTask TranscribeModel::runImport(std::weak_ptr<AppEnvironment> weak, QPointer<TranscribeModel> model,
                                    std::filesystem::path source, std::filesystem::path folder, std::string prefix) {
    auto env = weak.lock();
    if (!env) return {};
    AppEnvironment::FileToMake copy;
    // The copy never runs on the main thread: a large file would freeze the window.
    copy.make = [source, folder, prefix](std::stop_token stop) {
        try {
            // A copy may be hours of audio: on disk, in this process's own
            // folder, which a later start empties if the process is killed.
            const std::filesystem::path target = folder.empty() ? ombrisonic::privateDiskTemporaryDirectory() : folder;
            return copyForTranscription(source, target, prefix, stop);
        } catch (const ImportError&) {
            // Import errors already carry wording meant for the user, and a cancellation must stay
            // recognisable as one. Both pass unchanged, ahead of the general handler, which would
            // otherwise turn a cancelled copy into a failure message.
            throw;
        } catch (const WorkCancelled&) {
            throw;
        } catch (const std::exception& error) {
            // Other exceptions, such as one from the file system, get the file's name in front,
            // since their own text may not say which file was meant.
            throw ImportError("\"" + source.filename().string() + "\" could not be copied: " + error.what());
        }
    };
    copy.failed = [model](const std::string& message) {
        // The page may be closed while a long copy runs. The QPointer is then null and the message
        // is dropped.
        if (model) model->setImportError(message);
    };
    // Recorded and shown under the user's own name, never the copy's; the
    // copy is the run's own work (busy, cancelled with it) and the run's to remove.
    return env->transcribeFile(std::move(copy), userFileName(source));
}

// ---- the transcript panel -------------------------------------------------------

// A note's transcript is the note taker's: a dictation's, a live one's or a file's is shown here.
bool TranscribeModel::showsOwnTranscript() const { return !env_->lastTranscriptIsNote.get(); }

// A note's text reads as empty here. hasRaw(), hasTranscript() and the displayed text build on
// this, so none of them gives a note away.
std::string TranscribeModel::shownRaw() const { return showsOwnTranscript() ? env_->lastRaw.get() : std::string(); }

std::string TranscribeModel::shownCleaned() const {
    return showsOwnTranscript() ? env_->lastCleaned.get() : std::string();
}

std::string TranscribeModel::displayedText() const { return showRaw_ ? shownRaw() : shownCleaned(); }

bool TranscribeModel::hasTranscript() const { return !shownCleaned().empty() || !shownRaw().empty(); }

std::string TranscribeModel::wordCaption() const {
    return transcriptWordCaption(displayedText(), services_.locale);
}

bool TranscribeModel::hasRaw() const { return !shownRaw().empty(); }

std::optional<std::pair<std::string, std::string>> TranscribeModel::outputLine() const {
    // Needs both an output and the right to show it, since lastOutput may belong to a note.
    if (!env_->lastOutput || !showsOwnTranscript()) return std::nullopt;
    return std::make_pair(ModelDescriptor::shownName(env_->lastOutput->modelID),
                          confidenceText(env_->lastOutput->confidence));
}

void TranscribeModel::setDisplayedText(const std::string& text) {
    // An edit must not overwrite a note's transcript, which sits in the same environment values.
    if (!showsOwnTranscript()) return;
    // The edit goes to the text on view, and the other version is left as it was.
    if (showRaw_) {
        env_->lastRaw.set(text);
    } else {
        env_->lastCleaned.set(text);
    }
}

void TranscribeModel::copyTranscript() {
    // Copies what is on view, raw or cleaned, unlike insertTranscript(), which takes the cleaned
    // text in either view.
    if (services_.copyText) services_.copyText(displayedText());
}

void TranscribeModel::insertTranscript() {
    const auto& insert = env_->services().insertText;
    const SettingsStore& settings = *env_->services().settings;
    // Inserting depends on an optional service. Without it the text goes to the clipboard
    // callback, if there is one, and the two insertion settings play no part.
    if (insert) {
        insert(shownCleaned(), settings.pressEnterAfterInsertion.get(), settings.clipboardOnly.get(), std::nullopt);
    } else if (services_.copyText) {
        services_.copyText(shownCleaned());
    }
}

void TranscribeModel::saveEdits() {
    // Hands over the cleaned text, whichever version is on view. Nothing is learned from a note
    // here.
    if (showsOwnTranscript()) env_->learnFromEdit(env_->lastCleaned.get());
}

void TranscribeModel::clearTranscript() {
    if (!showsOwnTranscript()) return;  // a note's stays the note taker's
    env_->lastRaw.set(std::string());
    env_->lastCleaned.set(std::string());
    env_->lastOutput.reset();
    // Emitted after the reset, so observers that read lastOutput find it already empty.
    env_->lastOutputChanged.emit();
    // The record id goes together with the texts, so the empty panel no longer refers to the old
    // record.
    env_->lastRecordID.set(std::nullopt);
}

}  // namespace talvero::pages
