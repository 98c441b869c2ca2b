// Live listening: the hands-free mode. Its start and stop, the other-audio
// poll, and the queue that feeds segments to the engine one at a time, in
// the order the capture cut them.
#include "talvero/AppEnvironment.h"

#include "talvero/AudioDevices.h"
#include "talvero/ModelStore.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"

#include "AppLog.h"
#include "MicrophoneProbe.h"
#include "QuietFiles.h"

#include <string_view>
#include <system_error>

namespace talvero {

namespace {

// These three go to the capture in seconds: the silence that ends a segment, the length at which
// it is cut anyway, and the shortest one kept.
constexpr double kLiveSilenceSeconds = 0.85;
constexpr double kLiveMaxSegmentSeconds = 18;
constexpr double kLiveMinSpeechSeconds = 0.35;
constexpr double kAudioPollSeconds = 1.5;
constexpr std::string_view kInstallModelWayOut = "Open Models in the Talvero Vurer window to install one.";
constexpr std::string_view kMicrophoneWayOut =
    "Connect a microphone, or choose another in Settings (Quick start), then start again.";

// True from the permission question until the transcription ends, so live listening does not start
// in the middle of a dictation.
bool dictationBusy(const RecordingState& state) {
    using Kind = RecordingState::Kind;
    return state.kind == Kind::requestingPermission || state.kind == Kind::recording ||
           state.kind == Kind::transcribing;
}

}  // namespace

// Returns the question without asking it, so callers can run it on a worker. A function supplied
// in services_ takes precedence over the system's own check.
std::function<bool()> AppEnvironment::otherAudioQuestion() const {
    return services_.isOtherAudioPlaying ? services_.isOtherAudioPlaying : std::function<bool()>(&isOtherAudioPlaying);
}

// Runs through the conditions in turn: not already listening, no dictation, a model, the
// microphone, other audio. The main thread does other work during each co_await, so the listening
// and dictation checks are repeated after it. A refusal is reported through refuseLiveStart, while
// a busy dictation just sets the status and leaves the setting on.
MainTask AppEnvironment::startLiveListening(bool interactive) {
    (void)interactive;  // the sound server has no prompt: both ways read the access as it stands
    auto self = shared_from_this();  // held for the whole start
    if (isLiveListening.get()) co_return;
    if (dictationBusy(state.get())) {
        liveStatus.set(std::string("Paused during dictation"));
        co_return;
    }
    liveStartProblem.set(std::nullopt);
    const ModelDescriptor model = selectedModel();
    if (modelStore().installedIDs.get().count(model.id) == 0) {
        const std::string message = "Install a speech model before starting live listening.";
        lastActionMessage.set(message);
        refuseLiveStart(interactive, "Model missing",
                        {LiveStartProblem::Kind::modelMissing, message, std::string(kInstallModelWayOut)});
        co_return;
    }

    PermissionsCenter::MicrophoneAnswer answer;
    if (services_.permissions) {
        answer = co_await detail::readMicrophoneOnWorker(context(), services_.permissions);
        services_.permissions->readAnswered(answer);
    }
    // Another start, or a dictation, may have come first during the answer.
    if (isLiveListening.get()) co_return;
    if (dictationBusy(state.get())) {
        liveStatus.set(std::string("Paused during dictation"));
        co_return;
    }
    if (answer.state != PermissionsCenter::MicrophoneState::granted) {
        const std::string message = answer.problem.empty() ? "This application may not use the microphone." : answer.problem;
        // A problem text that came with the answer replaces the general message, and the advice to
        // connect a microphone is then left out.
        refuseLiveStart(interactive, "Microphone needed",
                        {LiveStartProblem::Kind::microphoneNeeded, message,
                         answer.problem.empty() ? std::string(kMicrophoneWayOut) : std::string()});
        co_return;
    }

    // Asked on a worker, as the microphone is: a stuck sound server must not hold the window.
    bool otherPlaying = false;
    // With the setting off nothing is asked and listening starts unpaused.
    if (settings().livePauseDuringAudio.get()) otherPlaying = co_await context().work(otherAudioQuestion());
    if (isLiveListening.get()) co_return;
    if (dictationBusy(state.get())) {
        liveStatus.set(std::string("Paused during dictation"));
        co_return;
    }

    // Held in a local until it has started, so a failed start leaves liveCapture untouched.
    auto capture = std::make_shared<LiveAudioCapture>(kLiveSilenceSeconds, kLiveMaxSegmentSeconds,
                                                      kLiveMinSpeechSeconds, services_.liveSource, services_.clock,
                                                      services_.liveSegmentFolder);
    // The capture's threads only post; everything else happens on the main thread.
    const std::weak_ptr<AppEnvironment> weak = weak_from_this();
    const MainExecutor post = context().executor();
    capture->setOnLevel([weak, post](float level) {
        post([weak, level] {
            if (auto owner = weak.lock()) pushLevel(owner->liveLevels, level);
        });
    });
    capture->setOnSegment([weak, post](const LiveAudioCapture::Segment& segment) {
        post([weak, segment] {
            if (auto owner = weak.lock()) {
                owner->enqueueLiveSegment(segment);
            } else {
                // With the environment gone nobody else would delete the segment's file.
                detail::removeFileQuietly(segment.url);
            }
        });
    });
    capture->setOnInterruption([weak, post] {
        post([weak] {
            auto owner = weak.lock();
            // The post may run after the user has stopped listening, and then nothing is left to
            // interrupt.
            if (!owner || !owner->isLiveListening.get()) return;
            // Still wanted: it starts again once a microphone works, and says why it stopped.
            owner->stopLiveListening(false, true);
            // The stop above was made without persist, so the setting stays on. The explanation
            // has to follow it, because stopping resets the status and clears the start problem.
            owner->liveAwaitsMicrophone_ = true;
            explainInterruption(weak, true);
        });
    });
    try {
        // Thrown inside the try, so a missing source takes the same way out as a device that fails
        // to start.
        if (!services_.liveSource) throw LiveCaptureError::noInputDevice();
        const std::string device = settings().microphoneUID.get();
        // An empty setting means that no particular device is asked for.
        capture->start(device.empty() ? std::nullopt : std::optional<std::string>(device),
                       settings().inputSensitivity.get());
    } catch (const std::exception& error) {
        lastActionMessage.set(std::string(error.what()));
        refuseLiveStart(interactive, "Could not start",
                        {LiveStartProblem::Kind::captureFailed, error.what(), std::string(kMicrophoneWayOut)});
        co_return;
    }

    liveCapture = std::move(capture);
    liveAwaitsMicrophone_ = false;
    liveStartProblem.set(std::nullopt);
    isLiveListening.set(true);
    liveSuspended = false;
    liveSessionRecordID.reset();
    liveAudioPaused.set(otherPlaying);
    liveStatus.set(std::string(liveAudioPaused.get() ? "Paused while audio plays" : "Listening"));
    livePreview.set("");
    // The same resting row that stopLiveListening puts back; change the two together.
    liveLevels.set(std::vector<float>(36, 0.02f));
    startAudioActivityMonitor();
    if (settings().showLiveCapsule.get() && services_.liveHUD) services_.liveHUD->show(*this);
    playCue(SoundFeedback::Cue::start);
}

void AppEnvironment::refuseLiveStart(bool interactive, const std::string& status, LiveStartProblem problem) {
    applog::error("live listening: not started (" + status + "): " + problem.message);
    // Without a microphone it waits for one (a sound server may start later); otherwise the wish ends.
    liveAwaitsMicrophone_ = problem.kind == LiveStartProblem::Kind::microphoneNeeded;
    // A missing model or a failed capture therefore switches the setting off, and listening will
    // not be tried again by itself.
    if (!liveAwaitsMicrophone_) settings().liveModeEnabled.set(false);
    liveStatus.set(status);
    // Asked for from the tray, the start's outcome would otherwise show
    // nowhere: its menu has closed, and no window need be open.
    if (interactive) {
        postUserNotification("Live listening did not start",
                             problem.wayOut.empty() ? problem.message : problem.message + " " + problem.wayOut);
    }
    // Moved last, since the lines above still read its kind, message and wayOut.
    liveStartProblem.set(std::move(problem));
}

// persist also ends the wish to listen: it turns the setting off and stops waiting for a
// microphone. Without it an interrupted session can resume later. Calling this when nothing runs
// still resets the status and the queue.
void AppEnvironment::stopLiveListening(bool persist, bool feedback) {
    audioActivityTask.cancel();
    audioActivityTask = {};
    if (liveCapture) {
        // The capture's last segment arrives after the stop and is discarded.
        liveCapture->stop();
        liveCapture.reset();
    }
    // From here on enqueueLiveSegment deletes what arrives, including the last segment the capture
    // is still writing.
    isLiveListening.set(false);
    // Queued segments own their files, so these must go before the queue is cleared.
    for (const auto& segment : liveQueue) detail::removeFileQuietly(segment.url);
    liveQueue.clear();
    liveProcessing = false;
    liveAudioPaused.set(false);
    liveSessionRecordID.reset();
    liveLevels.set(std::vector<float>(36, 0.02f));
    if (services_.liveHUD) services_.liveHUD->hide();
    liveStatus.set(std::string("Off"));
    liveStartProblem.set(std::nullopt);
    if (persist) {
        settings().liveModeEnabled.set(false);
        liveAwaitsMicrophone_ = false;
    }
    if (feedback) playCue(SoundFeedback::Cue::cancel);
    // Done last, when the capture has stopped and no segment is queued.
    if (pendingMemoryUnload) unloadModelNow();
}

// Cancelling first keeps two polls from running side by side when this is called again.
void AppEnvironment::startAudioActivityMonitor() {
    audioActivityTask.cancel();
    audioActivityTask = {};
    if (!settings().livePauseDuringAudio.get()) return;
    audioActivityTask = audioActivityLoop(weak_from_this());
}

// Holds the context strongly but the environment weakly, so waiting does not prolong the
// environment's life. A change in other audio is noticed after at most the 1.5 second pause plus
// the time the answers take.
MainTask AppEnvironment::audioActivityLoop(std::weak_ptr<AppEnvironment> weak) {
    const std::shared_ptr<MainContext> context = contextOf(weak);
    if (!context) co_return;
    for (;;) {
        const bool cancelled = co_await MainTask::isCancelledNow();
        if (cancelled) co_return;
        co_await context->sleepSeconds(kAudioPollSeconds);
        std::function<bool()> ask;
        // self lives only within this statement, so no strong pointer is held while the worker
        // waits for the sound server. An ended session leaves ask empty and the loop finishes.
        if (const auto self = weak.lock(); self && self->isLiveListening.get()) ask = self->otherAudioQuestion();
        if (!ask) co_return;
        // On a worker: a stuck sound server holds it, not the window.
        const bool playing = co_await context->work(std::move(ask));
        // Listening may have been stopped or restarted while the answer was under way; a cancelled
        // poll must not write its old answer into the new session.
        if (co_await MainTask::isCancelledNow()) co_return;
        auto self = weak.lock();
        if (!self || !self->isLiveListening.get()) co_return;
        // Writing only on a change leaves any other status text alone between changes.
        if (playing != self->liveAudioPaused.get()) {
            self->liveAudioPaused.set(playing);
            self->liveStatus.set(std::string(playing ? "Paused while audio plays" : "Listening"));
        }
    }
}

void AppEnvironment::enqueueLiveSegment(LiveAudioCapture::Segment segment) {
    // The paused flag counts only while the setting is on. With both true the segment is dropped
    // and its file deleted, not kept for later.
    if (isLiveListening.get() && (!settings().livePauseDuringAudio.get() || !liveAudioPaused.get())) {
        liveQueue.push_back(std::move(segment));
        drainLiveQueue();
        return;
    }
    detail::removeFileQuietly(segment.url);
}

void AppEnvironment::drainLiveQueue() {
    // liveProcessing admits one segment at a time. A segment that arrives meanwhile waits in the
    // queue until drainLiveSegment calls back here.
    if (liveProcessing || liveQueue.empty()) return;
    liveProcessing = true;
    LiveAudioCapture::Segment segment = std::move(liveQueue.front());
    liveQueue.pop_front();
    drainLiveSegment(weak_from_this(), std::move(segment));
}

MainTask AppEnvironment::drainLiveSegment(std::weak_ptr<AppEnvironment> weak, LiveAudioCapture::Segment segment) {
    if (weak.expired()) {
        detail::removeFileQuietly(segment.url);
        co_return;
    }
    co_await transcribeLiveSegment(weak, std::move(segment));
    // Locked only after the transcription, so this coroutine does not itself keep the environment
    // alive during it.
    auto self = weak.lock();
    if (!self) co_return;
    // Cleared before the next call, which would otherwise return at once and leave the queue
    // standing.
    self->liveProcessing = false;
    self->drainLiveQueue();
}

void AppEnvironment::undoLiveInsertionAndStop() {
    if (!isLiveListening.get()) return;
    // Undo is sent only if the last insertion is known to have gone in; otherwise it could take
    // back something the user did. Listening stops in either case, and the setting is turned off.
    if (lastInsertion.get() == std::optional<InsertionOutcome>(InsertionOutcome::inserted) &&
        services_.postCommandShortcut) {
        services_.postCommandShortcut(CommandKey::undo);
    }
    stopLiveListening(true, true);
}

}  // namespace talvero
