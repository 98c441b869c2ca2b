// The front half of a dictation: shortcuts, start with the permission and
// the recorder, stop (too-short recordings discarded), cancel at any stage.
#include "talvero/AppEnvironment.h"

#include "talvero/ModelStore.h"
#include "talvero/SettingsStore.h"

#include "talvero/AudioRecorder.h"
#include "talvero/HotkeyManager.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/RecordingInterruption.h"
#include "talvero/RecorderError.h"

#include "platform/audio/AudioCapture.h"

#include "AppLog.h"
#include "DictationLog.h"
#include "MicrophoneProbe.h"
#include "QuietFiles.h"

#include <optional>
#include <system_error>

namespace talvero {

namespace {

constexpr auto kElapsedTick = std::chrono::milliseconds(250);
constexpr const char* kAnsweredTooLate =
    "The sound server answers again, so nothing was recorded meanwhile. Press record to start.";

bool isKind(const RecordingState& state, RecordingState::Kind kind) {
    return state.kind == kind;
}

// A source that has just opened may send zeros while its device starts
// (some 140 ms on PipeWire): a recording shorter than this that brought only
// zeros says nothing about the microphone.
constexpr double kZerosTellSilenceAfter = 0.5;  // seconds

// Whether a finished recording tells the microphone sends sound (true),
// sends only zeros (false), or tells nothing. One that its source's removal
// or the server's end interrupted heard zeros from the going, not from the
// microphone; one too short heard only the source's start.
std::optional<bool> heardInRecording(const RecordingResult& result, bool interrupted) {
    if (result.peak > 0.0f) return true;
    if (interrupted || result.duration < kZerosTellSilenceAfter) return std::nullopt;
    return false;
}

}  // namespace

void AppEnvironment::handleShortcutPress(ShortcutAction action) {
    const bool pushToTalk = settings().pushToTalk.get();
    switch (action) {
    case ShortcutAction::dictation:
    case ShortcutAction::dictateFormat: {
        const bool isFormat = action == ShortcutAction::dictateFormat;
        if (!pushToTalk) {
            toggleDictation(isFormat, true);
        } else if (!isKind(state.get(), RecordingState::Kind::recording)) {
            startRecording(TranscriptSource::dictation, true, isFormat);
        }
        break;
    }
    case ShortcutAction::cancel:
        // The user leaves a dialog of ours in front; the work goes on.
        if (services_.closeDialogInFront && services_.closeDialogInFront()) {
            applog::info("dictation: Escape closed the dialog in front; the work goes on");
            break;
        }
        cancelDictation();
        break;
    case ShortcutAction::cleanupSelection:
        cleanupSelection();
        break;
    }
}

bool AppEnvironment::isTranscribable(double duration, std::int64_t sampleCount) {
    return duration >= 0.5 && sampleCount >= 8000;
}

void AppEnvironment::handleShortcutRelease(ShortcutAction action) {
    if (!settings().pushToTalk.get()) return;
    if (action != ShortcutAction::dictation && action != ShortcutAction::dictateFormat) return;
    switch (state.get().kind) {
    case RecordingState::Kind::requestingPermission:
        if (startViaHotkey_) pendingHotkeyStop.set(true);
        break;
    case RecordingState::Kind::recording:
        if (recordingViaHotkey.get()) stopRecording(false);
        break;
    default:
        break;
    }
}

void AppEnvironment::handleShortcutsLost() {
    // Stopping here would lose what the user says until they see it stopped,
    // and put their next press out of step: the recording goes on, and the key
    // ends it once the desktop's next session hears it (see handleShortcutRefused).
    const auto kind = state.get().kind;
    if ((kind == RecordingState::Kind::recording && recordingViaHotkey.get()) ||
        (kind == RecordingState::Kind::requestingPermission && startViaHotkey_)) {
        applog::info("dictation: the desktop's shortcuts went away during the recording; it goes on until the key "
                     "ends it once they are back");
    }
}

void AppEnvironment::handleShortcutRefused() {
    // The shortcuts did not come back: nothing would end the recording.
    if (state.get().kind != RecordingState::Kind::recording || !recordingViaHotkey.get() || !services_.hotkeys) return;
    const auto action = recordingIsFormat.get() ? ShortcutAction::dictateFormat : ShortcutAction::dictation;
    if (!services_.hotkeys->lastErrors.count(action)) return;
    applog::info("dictation: the shortcut that would end the recording is gone, so it stops here");
    stopRecording(false);
}

void AppEnvironment::toggleDictation(bool isFormat, bool viaHotkey) {
    const RecordingState current = state.get();
    if (current.canStart()) {
        startRecording(TranscriptSource::dictation, viaHotkey, isFormat);
    } else if (current.kind == RecordingState::Kind::recording) {
        stopRecording(false);
    } else {
        refuseBusyStart();
    }
}

MainTask AppEnvironment::startRecording(TranscriptSource recordingFor, bool viaHotkey, bool isFormat) {
    auto self = shared_from_this();  // held for the whole start
    if (!state.get().canStart()) {
        refuseBusyStart();  // answered: the user learns why and what to do
        co_return;
    }

    if (isLiveListening.get()) {
        liveSuspended = true;
        stopLiveListening(false, false);
    }
    idleUnloadTask.cancel();
    previewTask.cancel();
    previewTask = {};
    previewInFlight = false;
    dictationPreview.set("");

    pendingHotkeyStop.set(false);
    startViaHotkey_ = viaHotkey;
    sessionGeneration = Uuid::random();
    const Uuid generation = sessionGeneration;
    failedForMicrophone_ = false;
    interruptionNote.set(std::string());
    state.set(RecordingState::requestingPermission());
    if (services_.hotkeys) services_.hotkeys->registerEscape();

    // The answer may take a while (the sound server, or a prompt): off the main thread.
    bool granted = false;
    bool toldStuckMeanwhile = false;
    std::string refusal = PermissionsCenter::microphoneProblem(platform::audio::CaptureAccess::noServer, "", false);
    if (services_.permissions) {
        const std::uint64_t toldBefore = services_.permissions->notAnsweringTold();
        startAsking_ = true;
        const auto answer = co_await detail::readMicrophoneOnWorker(context(), services_.permissions);
        startAsking_ = false;
        toldStuckMeanwhile = services_.permissions->notAnsweringTold() != toldBefore;
        services_.permissions->readAnswered(answer);
        recordingSource_ = answer.source;
        granted = answer.state == PermissionsCenter::MicrophoneState::granted;
        refusal = answer.problem;
    }

    if (sessionGeneration != generation) {
        applog::info("dictation: a cancelled start's question is answered");
        if (services_.hotkeys) services_.hotkeys->unregisterEscape();
        // A cancel already left the state idle; a newer start owns it otherwise.
        if (state.get().kind == RecordingState::Kind::requestingPermission) state.set(RecordingState::idle());
        resumeLiveAfterDictation();
        co_return;
    }
    if (granted && toldStuckMeanwhile) {
        // The user was told the server is stuck while this waited: the
        // microphone opens only at a press made once it answers.
        if (services_.hotkeys) services_.hotkeys->unregisterEscape();
        applog::info("dictation: not started: the sound server answered only after it was told as not answering");
        state.set(RecordingState::idle());
        lastActionMessage.set(std::string(kAnsweredTooLate));
        resumeLiveAfterDictation();
        co_return;
    }
    if (!granted) {
        if (services_.hotkeys) services_.hotkeys->unregisterEscape();
        applog::error("dictation: could not start: " + refusal);
        state.set(RecordingState::failed(refusal, recordingFor));
        failedForMicrophone_ = true;
        resumeLiveAfterDictation();
        co_return;
    }

    recordingContext.set(recordingFor);
    recordingViaHotkey.set(viaHotkey);
    recordingIsFormat.set(isFormat);
    targetWasTalvero.set(services_.isFrontmostSelf && services_.isFrontmostSelf());
    const auto front = services_.frontmostApplication ? services_.frontmostApplication() : std::nullopt;
    targetBundleID.set(front ? front->identifier : std::nullopt);
    lastApplication.set(front ? front->name : std::nullopt);
    lastInsertion.set(std::nullopt);
    lastInsertionMessage.set(std::string());
    lastInsertionReason.clear();

    // The stream starts on a worker: a server that hangs after its "yes" holds
    // the worker for its bounded wait, never the window.
    std::exception_ptr startFailure;
    {
        const std::string device = settings().microphoneUID.get();
        std::function<void()> begin = [recorder = services_.recorder,
                                       uid = device.empty() ? std::nullopt : std::optional<std::string>(device),
                                       sensitivity = settings().inputSensitivity.get(),
                                       purpose = recordingFor == TranscriptSource::note ? RecordingPurpose::note
                                                                                        : RecordingPurpose::dictation] {
            recorder->start(uid, sensitivity, purpose);
        };
        // A cancelled start's stream may still be opening on its worker: the
        // recorder takes one start at a time.
        while (recorderStarting_) {
            if (!co_await context().sleep(std::chrono::milliseconds(20))) co_return;
        }
        if (sessionGeneration != generation) co_return;  // cancelled meanwhile; the cancel said so
        recorderStarting_ = true;
        try {
            co_await context().work(std::move(begin));
        } catch (...) {
            startFailure = std::current_exception();
        }
        recorderStarting_ = false;
    }
    if (sessionGeneration != generation) {
        // Cancelled (or replaced) while the stream started: what it opened closes here.
        if (!startFailure) cancelRecorder();
        applog::info("dictation: a cancelled start's stream is closed");
        if (state.get().kind == RecordingState::Kind::requestingPermission) state.set(RecordingState::idle());
        resumeLiveAfterDictation();
        co_return;
    }
    try {
        if (startFailure) std::rethrow_exception(startFailure);
    } catch (const std::exception& error) {
        if (services_.hotkeys) services_.hotkeys->unregisterEscape();
        applog::error(std::string("dictation: could not start recording: ") + error.what());
        // A source that sends nothing: every place says so until one is heard.
        if (const auto* recorder = dynamic_cast<const RecorderError*>(&error);
            recorder && recorder->code() == RecorderError::Code::noAudio && services_.permissions) {
            applog::info("dictation: the microphone sent no audio");
            services_.permissions->microphoneHeard(false, recordingSource_);
            failedForMicrophone_ = true;  // ends once it is heard again
        }
        // A server that links no recording: every place says so until one is linked.
        if (const auto* recorder = dynamic_cast<const RecorderError*>(&error);
            recorder && recorder->code() == RecorderError::Code::notLinked && services_.permissions) {
            applog::info("dictation: the sound server linked the recording to no microphone");
            services_.permissions->readAnswered(PermissionsCenter::MicrophoneAnswer{
                PermissionsCenter::MicrophoneState::notLinked, PermissionsCenter::notLinkedProblem(), recordingSource_});
            failedForMicrophone_ = true;  // ends with its cause, as a refusal does
        }
        state.set(RecordingState::failed(error.what(), recordingFor));
        playCue(SoundFeedback::Cue::attention);
        resumeLiveAfterDictation();
        co_return;
    }

    levels.set(std::vector<float>(36, 0.035f));
    elapsed.set(0.0);
    state.set(RecordingState::recording());
    // What was typed before the note's recording began is the new note's.
    if (recordingFor == TranscriptSource::note) keepNoteTyping();
    applog::info(viaHotkey ? "dictation: recording started by the shortcut" : "dictation: recording started");
    startRecordingTimer();
    playCue(SoundFeedback::Cue::start);
    if (settings().showRecordingHUD.get() && recordingFor == TranscriptSource::dictation && services_.hud) {
        services_.hud->show(*this);
    }
    startDictationPreview();

    if (pendingHotkeyStop.get()) {
        pendingHotkeyStop.set(false);
        stopAfterPendingRelease(self);
    }
}

MainTask AppEnvironment::stopAfterPendingRelease(std::shared_ptr<AppEnvironment> self) {
    co_await self->context().nextTurn();  // a task of its own, after the start has ended
    co_await self->stopRecording(false);
}

void AppEnvironment::startRecordingTimer() {
    timerTask.cancel();
    timerTask = recordingTimerLoop(weak_from_this());
}

MainTask AppEnvironment::recordingTimerLoop(std::weak_ptr<AppEnvironment> weak) {
    const std::shared_ptr<MainContext> context = contextOf(weak);
    if (!context) co_return;
    for (;;) {
        if (co_await MainTask::isCancelledNow()) co_return;
        co_await context->sleep(kElapsedTick);
        auto self = weak.lock();
        if (!self || self->state.get().kind != RecordingState::Kind::recording) co_return;
        const auto started = self->services_.recorder->startedAt();
        self->elapsed.set(started ? secondsBetween(*started, self->now()) : 0.0);
    }
}

MainTask AppEnvironment::stopRecording(bool interrupted) {
    auto self = shared_from_this();
    if (state.get().kind != RecordingState::Kind::recording) co_return;
    timerTask.cancel();
    previewTask.cancel();
    previewTask = {};
    hideCapsule();
    const Uuid generation = sessionGeneration;

    const auto result = services_.recorder->stop();
    // What it recorded tells whether the microphone sends sound: a muted one sends only zeros.
    if (const auto heard = result ? heardInRecording(*result, interrupted) : std::nullopt;
        heard && services_.permissions) {
        services_.permissions->microphoneHeard(*heard, recordingSource_);
    }
    if (!result) {
        state.set(RecordingState::idle());
        dictationPreview.set("");
        resumeLiveAfterDictation();
    } else if (!isTranscribable(result->duration, result->sampleCount)) {
        applog::info("dictation: recording stopped after " + dictationlog::seconds(result->duration) +
                     ", too short to transcribe");
        discardRecording(result->url);
        state.set(RecordingState::idle());
        dictationPreview.set("");
        lastActionMessage.set(std::string("Recording too short."));
        showStatus("Recording too short", "exclamationmark", 1.4);
        resumeLiveAfterDictation();
    } else {
        applog::info("dictation: recording stopped after " + dictationlog::seconds(result->duration) + " (" +
                     std::to_string(result->sampleCount) + " samples)");
        elapsed.set(result->duration);
        const bool insert = !interrupted && recordingViaHotkey.get();
        co_await stopAndTranscribe(result->url, insert, interrupted, generation, result->duration);
    }
    if (services_.hotkeys) services_.hotkeys->unregisterEscape();
}

void AppEnvironment::cancelDictation() {
    const RecordingState current = state.get();
    const auto kind = current.kind;
    if (kind == RecordingState::Kind::idle || kind == RecordingState::Kind::failed) return;
    if (current.cancelling) return;  // already stopping; its end says so
    const bool recording = kind == RecordingState::Kind::recording;
    // A run whose worker is still busy is stopped, and said cancelled only
    // once it has ended and its files are gone (endRunWork).
    const bool stopsWork = kind == RecordingState::Kind::transcribing && runningWork && !runningWork->cancelled &&
                           runningWork->generation == sessionGeneration;
    if (!recording) sessionGeneration = Uuid::random();  // drops a pending answer or result
    // The user gave up on a start the server has not answered: no place goes back to
    // what was known before it asked (the microphone works) while that question is out.
    if (kind == RecordingState::Kind::requestingPermission && startAsking_ && services_.permissions) {
        services_.permissions->questionUnanswered();
    }

    timerTask.cancel();
    previewTask.cancel();
    previewTask = {};
    transcriptionWatchdog.cancel();
    transcriptionWatchdog = {};
    if (services_.hotkeys) services_.hotkeys->unregisterEscape();
    hideCapsule();
    if (services_.statusHUD) services_.statusHUD->hide();
    // A stream still starting on its worker is closed by its start once it returns.
    if (!recorderStarting_) cancelRecorder();

    if (!recording) {
        if (activeTranscriptionURL) {
            const std::filesystem::path cancelled = *activeTranscriptionURL;
            activeTranscriptionURL.reset();
            discardRecording(cancelled);
        }
        // The recording kept for a retry stays in the retry folder: a cancel
        // of this dictation is no reason to lose an earlier one.
    }
    elapsed.set(0.0);
    dictationPreview.set("");
    recordingIsFormat.set(false);
    if (stopsWork) {
        runningWork->cancelled = true;
        runningWork->stop.request_stop();
        applog::info("dictation: cancelling the transcription; waiting for its work to stop");
        state.set(RecordingState::cancellingTranscription());
        return;
    }
    settleCancel(kind);
}

void AppEnvironment::settleCancel(RecordingState::Kind kind) {
    const bool recording = kind == RecordingState::Kind::recording;
    applog::info(recording                                ? "dictation: recording cancelled"
                 : kind == RecordingState::Kind::transcribing ? "dictation: transcription cancelled"
                                                              : "dictation: cancelled before recording started");
    state.set(RecordingState::idle());
    if (!recording) lastActionMessage.set(std::string("Cancelled."));
    playCue(SoundFeedback::Cue::cancel);
    if (pendingMemoryUnload) unloadModelNow();
    resumeLiveAfterDictation();
}

void AppEnvironment::resumeLiveAfterDictation() {
    if (!liveSuspended) return;
    liveSuspended = false;
    if (settings().liveModeEnabled.get() && state.get().canStart()) {
        context().post([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->startLiveListening(false);
        });
    }
}

}  // namespace talvero

namespace talvero {

MainTask AppEnvironment::explainInterruption(std::weak_ptr<AppEnvironment> weak, bool live) {
    const auto context = contextOf(weak);
    std::shared_ptr<PermissionsCenter> permissions;
    if (const auto self = weak.lock()) permissions = self->services_.permissions;
    if (!context) co_return;
    auto microphone = PermissionsCenter::MicrophoneState::granted;
    if (permissions) microphone = (co_await detail::readMicrophoneOnWorker(*context, permissions)).state;
    const auto self = weak.lock();
    if (!self) co_return;
    const std::string text = interruptionExplanation(microphone, permissions && permissions->canOpenSoundSettings(), live);
    applog::error(std::string(live ? "live listening" : "dictation") + ": interrupted: " + text);
    // Told first: the note below belongs to this state.
    if (permissions) permissions->readAnswered(microphone);
    if (live) {
        if (microphone != PermissionsCenter::MicrophoneState::granted) {
            self->liveStatus.set(std::string("Stopped: no microphone"));
            self->liveStartProblem.set(LiveStartProblem{LiveStartProblem::Kind::microphoneNeeded, text, ""});
        }
    } else if (self->state.get().canStart() || self->state.get().kind == RecordingState::Kind::transcribing) {
        self->interruptionNote.set(text);  // a recording started since has its own story
    }
    self->postUserNotification(live ? "Live listening stopped" : "The recording stopped", text);
    // A microphone that works already lets live listening start again.
    if (live && microphone == PermissionsCenter::MicrophoneState::granted && self->liveAwaitsMicrophone_ &&
        !self->isLiveListening.get()) {
        self->startLiveListening(false);
    }
}

}  // namespace talvero
