// Dictations from the shortcut to the delivered text through the real
// engine and recorder: what is inserted and shown, what is discarded, every
// cancel, the watchdog and the retry folder.
#include "DictationFixture.h"

namespace dictation_flow_tests {

using namespace dictationtest;
using talvero::InsertionOutcome;
using talvero::RecordingState;
using talvero::ShortcutAction;
using Cue = talvero::SoundFeedback::Cue;
using Kind = talvero::RecordingState::Kind;

class DictationFlowTest : public DictationTest {};

TEST_F(DictationFlowTest, TheShortcutInsertsTheExactTextIntoTheApplicationInFront) {
    speak(kHelloWorld);
    startByShortcut();
    ASSERT_EQ(kind(), Kind::recording);
    EXPECT_TRUE(escapeRegistered());
    EXPECT_EQ(capsule_->shows, 1);
    EXPECT_EQ(env_->lastApplication.get(), std::optional<std::string>("Editor"));

    source_->feedAll();
    clock_->advance(1500ms);
    env_->handleShortcutPress(ShortcutAction::dictation);  // toggles: stop
    ASSERT_TRUE(coretest::pumpUntil([&] { return kind() == Kind::idle; }));

    ASSERT_EQ(insertions_.size(), 1u);
    EXPECT_EQ(insertions_[0].text, "hello world.");
    EXPECT_FALSE(insertions_[0].copyOnly);
    EXPECT_EQ(insertions_[0].target, std::optional<std::string>("org.example.Editor"));
    EXPECT_EQ(env_->lastInsertion.get(), std::optional<InsertionOutcome>(InsertionOutcome::inserted));
    EXPECT_EQ(env_->lastRaw.get(), "hello world.");
    EXPECT_EQ(env_->lastCleaned.get(), "hello world.");
    EXPECT_DOUBLE_EQ(env_->elapsed.get(), 1.5);
    ASSERT_FALSE(status_->shown.empty());
    EXPECT_EQ(status_->shown.front(), (StatusShown{"Transcribing…", "waveform", 120}));
    EXPECT_EQ(status_->shown.back(), (StatusShown{"Inserted", "checkmark", 1.2}));
    EXPECT_EQ(cues_, (std::vector<Cue>{Cue::start, Cue::finish}));
    EXPECT_FALSE(capsule_->visible);
    EXPECT_FALSE(escapeRegistered());
    EXPECT_EQ(modelStore_->activeModelID.get(), std::optional<std::string>("parakeet-v3"));
    EXPECT_TRUE(env_->isDefaultModelActive());
    ASSERT_EQ(saved_.size(), 1u);
    EXPECT_EQ(saved_[0].rawText, "hello world.");
    EXPECT_EQ(saved_[0].source, talvero::TranscriptSource::dictation);
    EXPECT_DOUBLE_EQ(saved_[0].duration, 1.5);
    EXPECT_EQ(captureFiles(), 0u);  // the recording is deleted after a successful run
    EXPECT_TRUE(pendingFiles().empty());
}

TEST_F(DictationFlowTest, RecordingsTooShortOrWithTooFewSamplesAreDiscarded) {
    struct Case {
        double seconds;
        std::size_t samples;  // whole 2,048-sample buffers; silence when too few for the words
        bool transcribed;
    };
    for (const Case c : {Case{0.49, 16384, false}, Case{0.5, 6144, false}, Case{0.5, 10240, true}}) {
        SCOPED_TRACE(c.seconds);
        SCOPED_TRACE(c.samples);
        insertions_.clear();
        status_->shown.clear();
        env_->lastActionMessage.set(std::nullopt);
        if (c.samples < 10240) {
            source_->append(std::vector<float>(c.samples, 0.0f));
        } else {
            speak(kHelloWorld, c.samples);
        }
        startByShortcut();
        finish(recordAndStop(c.seconds));
        EXPECT_EQ(kind(), Kind::idle);
        EXPECT_EQ(captureFiles(), 0u);  // deleted either way
        if (c.transcribed) {
            EXPECT_EQ(insertions_.size(), 1u);
        } else {
            EXPECT_TRUE(insertions_.empty());
            EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>("Recording too short."));
            EXPECT_EQ(status_->shown, (std::vector<StatusShown>{{"Recording too short", "exclamationmark", 1.4}}));
        }
    }
}

TEST_F(DictationFlowTest, TheSampleThresholdIsEightThousand) {
    using talvero::AppEnvironment;
    EXPECT_FALSE(AppEnvironment::isTranscribable(0.49, 16000));
    EXPECT_FALSE(AppEnvironment::isTranscribable(1.0, 7999));
    EXPECT_TRUE(AppEnvironment::isTranscribable(0.5, 8000));
}

TEST_F(DictationFlowTest, APressToTalkReleaseDuringThePromptStopsTheRecordingOnceItHasStarted) {
    settings_->pushToTalk.set(true);
    gate_.hold();
    speak(kHelloWorld);
    env_->handleShortcutPress(ShortcutAction::dictation);
    coretest::pump();
    ASSERT_EQ(kind(), Kind::requestingPermission);
    env_->handleShortcutRelease(ShortcutAction::dictateFormat);  // either shortcut's release stops
    EXPECT_TRUE(env_->pendingHotkeyStop.get());

    gate_.release();
    ASSERT_TRUE(coretest::pumpUntil([&] { return kind() == Kind::idle && env_->lastActionMessage.get().has_value(); }));
    EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>("Recording too short."));
    EXPECT_FALSE(env_->pendingHotkeyStop.get());
    EXPECT_EQ(cues_, std::vector<Cue>{Cue::start});
    EXPECT_TRUE(insertions_.empty());
    EXPECT_FALSE(escapeRegistered());
}

// A press that waits while the user is told the sound server is not
// answering (another read gave up on it) is over: the server's late "yes"
// opens no microphone. A server told stuck before the press that answers it
// at once records as usual.
TEST_F(DictationFlowTest, AStartToldTheServerIsStuckWhileItWaitsOpensNoMicrophoneWhenItAnswers) {
    using State = talvero::PermissionsCenter::MicrophoneState;
    gate_.hold();
    const auto stuck = env_->startRecording(talvero::TranscriptSource::dictation, true, false);
    pending_.push_back(stuck);
    ASSERT_EQ(kind(), Kind::requestingPermission);
    permissions_->setMicrophone(State::notAnswering);
    gate_.release();
    finish(stuck);
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_FALSE(source_->running());
    EXPECT_FALSE(escapeRegistered());
    ASSERT_TRUE(env_->lastActionMessage.get());
    EXPECT_NE(env_->lastActionMessage.get()->find("Press record to start"), std::string::npos);

    permissions_->setMicrophone(State::notAnswering);
    speak(kHelloWorld);
    const auto next = env_->startRecording(talvero::TranscriptSource::dictation, true, false);
    pending_.push_back(next);
    finish(next);
    EXPECT_EQ(kind(), Kind::recording) << env_->state.get().message;
    EXPECT_TRUE(source_->running());
    env_->cancelDictation();
}

// Cancelled while its question is out, the start's answer is dropped; until
// it comes no place says what was known before it asked (that the microphone works).
TEST_F(DictationFlowTest, CancelWhileThePromptIsUpDropsTheAnswer) {
    using State = talvero::PermissionsCenter::MicrophoneState;
    permissions_->refreshMicrophone();
    ASSERT_EQ(permissions_->microphone.get(), State::granted);
    gate_.hold();
    const auto start = env_->startRecording(talvero::TranscriptSource::dictation, true, false);
    pending_.push_back(start);
    ASSERT_EQ(kind(), Kind::requestingPermission);
    env_->handleShortcutPress(ShortcutAction::cancel);
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>("Cancelled."));
    EXPECT_EQ(cues_, std::vector<Cue>{Cue::cancel});
    EXPECT_EQ(permissions_->microphone.get(), State::notAnswering);

    gate_.release();
    finish(start);
    EXPECT_EQ(permissions_->microphone.get(), State::granted) << "the server's late answer";
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_FALSE(escapeRegistered());
    EXPECT_FALSE(source_->running());  // the late "granted" started nothing
}

// The stream starts off the main thread: a server that hangs after its "yes"
// holds a worker, while the window answers and a cancel is taken at once;
// the stream that then opens is closed, its file gone. A press after that
// records as usual.
TEST_F(DictationFlowTest, AStreamThatHangsWhileStartingHoldsNoWindowAndACancelClosesIt) {
    speak(kHelloWorld);
    source_->holdStarts(true);
    const auto start = env_->startRecording(talvero::TranscriptSource::dictation, true, false);
    pending_.push_back(start);
    ASSERT_TRUE(coretest::pumpUntil([&] { return source_->startsWaiting() == 1; }));
    EXPECT_EQ(kind(), Kind::requestingPermission);
    env_->cancelDictation();
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>("Cancelled."));
    source_->holdStarts(false);
    finish(start);
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_FALSE(source_->running());
    EXPECT_EQ(captureFiles(), 0u);
    EXPECT_FALSE(escapeRegistered());
    EXPECT_EQ(cues_, std::vector<Cue>{Cue::cancel});

    startByShortcut();
    EXPECT_EQ(kind(), Kind::recording) << env_->state.get().message;
    EXPECT_TRUE(source_->running());
    env_->cancelDictation();
}

// A start whose microphone sent no audio tells every place it is silent;
// the next start that gets audio tells it works.
// A start that gets no audio, or a recording of only zeros (a muted
// microphone), tells the microphone silent; the start's own read of the
// server does not undo it, and a recording that brought sound does.
TEST_F(DictationFlowTest, AStartThatGetsNoAudioTellsTheMicrophoneSilentUntilOneGetsSound) {
    using State = talvero::PermissionsCenter::MicrophoneState;
    permissions_->refreshMicrophone();
    ASSERT_EQ(permissions_->microphone.get(), State::granted);
    startByShortcut();  // nothing queued: no audio arrives
    EXPECT_EQ(kind(), Kind::failed);
    EXPECT_EQ(permissions_->microphone.get(), State::silent);
    permissions_->refreshMicrophone();  // the server still grants it; that tells nothing new
    EXPECT_EQ(permissions_->microphone.get(), State::silent);

    source_->append(std::vector<float>(16384, 0.0f));  // muted: zeros come
    startByShortcut();
    EXPECT_EQ(kind(), Kind::recording) << env_->state.get().message;
    EXPECT_EQ(permissions_->microphone.get(), State::silent) << "told heard by the start's own read";
    finish(recordAndStop(1.0));
    EXPECT_EQ(permissions_->microphone.get(), State::silent) << "a recording of zeros heard nothing";

    speak(kHelloWorld);
    startByShortcut();
    EXPECT_EQ(permissions_->microphone.get(), State::silent);
    finish(recordAndStop(1.0));
    EXPECT_EQ(permissions_->microphone.get(), State::granted);

    source_->append(std::vector<float>(16384, 0.0f));
    startByShortcut();
    finish(recordAndStop(1.0));
    EXPECT_EQ(permissions_->microphone.get(), State::silent) << "the microphone went quiet";
}

// Zeros that came from a source as it opened, or as it went away, are not a
// muted microphone: such a recording leaves a working one told working.
TEST_F(DictationFlowTest, ZerosFromASourceStartingOrGoingDoNotTellTheMicrophoneSilent) {
    using State = talvero::PermissionsCenter::MicrophoneState;
    const struct {
        const char* what;
        double seconds;
        bool interrupted;
        State after;
    } rows[] = {
        {"a tap of the key while the source starts", 0.2, false, State::granted},
        {"a recording whose source was pulled out (another works)", 0.2, true, State::granted},
        {"a longer one cut short the same way", 3.0, true, State::granted},
        {"a whole recording of zeros: muted", 1.0, false, State::silent},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        permissions_->refreshMicrophone();
        speak(kHelloWorld);
        startByShortcut();
        finish(recordAndStop(1.0));  // heard: the microphone works
        ASSERT_EQ(permissions_->microphone.get(), State::granted);
        source_->append(std::vector<float>(64000, 0.0f));
        startByShortcut();
        ASSERT_EQ(kind(), Kind::recording) << env_->state.get().message;
        finish(recordAndStop(row.seconds, row.interrupted));
        EXPECT_EQ(permissions_->microphone.get(), row.after);
        ASSERT_TRUE(coretest::pumpUntil([&] { return kind() == Kind::idle || kind() == Kind::failed; }));
    }
}

TEST_F(DictationFlowTest, CancelWhileRecordingDeletesTheRecordingAndKeepsTheMessage) {
    speak(kHelloWorld);
    startByShortcut();
    source_->feedAll();
    env_->cancelDictation();
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_EQ(env_->lastActionMessage.get(), std::nullopt);
    EXPECT_EQ(cues_, (std::vector<Cue>{Cue::start, Cue::cancel}));
    EXPECT_EQ(captureFiles(), 0u);
    EXPECT_FALSE(escapeRegistered());
    EXPECT_FALSE(capsule_->visible);
}

TEST_F(DictationFlowTest, CancelWhileTranscribingDropsTheResult) {
    speak(kHelloWorld);
    startByShortcut();
    const auto run = recordAndStop(1.0);
    ASSERT_EQ(kind(), Kind::transcribing);
    env_->cancelDictation();
    // Told cancelled only once the engine's work has ended.
    EXPECT_EQ(env_->state.get(), talvero::RecordingState::cancellingTranscription());
    EXPECT_EQ(env_->lastActionMessage.get(), std::nullopt);
    env_->cancelDictation();  // a second cancel has nothing more to do
    finish(run);
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>("Cancelled."));
    EXPECT_FALSE(env_->runningWork.has_value());
    EXPECT_TRUE(insertions_.empty());
    EXPECT_EQ(env_->lastRaw.get(), "");
    EXPECT_EQ(captureFiles(), 0u);
    EXPECT_EQ(cues_, (std::vector<Cue>{Cue::start, Cue::cancel}));
}

// Quit while the engine runs: the loop is over, so the run's answer never
// arrives. The context's end waits for the engine, then destroys the run
// and the stop awaiting it; nothing is typed, the recording stays on disk
// (the next start keeps it for a retry) and nothing keeps the environment.
TEST_F(DictationFlowTest, TheApplicationsEndDuringARunDestroysItAndLetsTheEnvironmentGo) {
    speak(kHelloWorld);
    startByShortcut();
    const auto run = recordAndStop(1.0);
    ASSERT_EQ(kind(), Kind::transcribing);
    context_->end();
    EXPECT_TRUE(run.isDone());
    EXPECT_EQ(timers_->activeCount(), 0u);
    coretest::pump();
    EXPECT_EQ(kind(), Kind::transcribing);
    EXPECT_TRUE(insertions_.empty());
    EXPECT_EQ(captureFiles(), 1u);
    const std::weak_ptr<talvero::AppEnvironment> environment = env_;
    env_.reset();
    EXPECT_TRUE(environment.expired());
}

// Quit while recording: the elapsed time's tick and the preview's first
// wait are dropped with their tasks, and neither runs again.
TEST_F(DictationFlowTest, TheApplicationsEndWhileRecordingDropsTheWaitingTasksAndNoneRunsAgain) {
    speak(kHelloWorld);
    startByShortcut();
    ASSERT_EQ(kind(), Kind::recording);
    clock_->advance(700ms);
    timers_->advance(250ms);
    ASSERT_DOUBLE_EQ(env_->elapsed.get(), 0.7);  // ticking until the end
    ASSERT_GT(timers_->activeCount(), 0u);
    context_->end();
    EXPECT_EQ(timers_->activeCount(), 0u);
    clock_->advance(2000ms);
    timers_->advance(2000ms);
    coretest::pump();
    EXPECT_DOUBLE_EQ(env_->elapsed.get(), 0.7);
    EXPECT_EQ(kind(), Kind::recording);
    EXPECT_TRUE(insertions_.empty());
    const std::weak_ptr<talvero::AppEnvironment> environment = env_;
    env_.reset();
    EXPECT_TRUE(environment.expired());
}

TEST_F(DictationFlowTest, CancelWhileIdleOrFailedDoesNothing) {
    env_->cancelDictation();
    env_->state.set(RecordingState::failed("Earlier failure."));
    env_->cancelDictation();
    EXPECT_EQ(env_->state.get(), RecordingState::failed("Earlier failure."));
    EXPECT_TRUE(cues_.empty());
    EXPECT_EQ(env_->lastActionMessage.get(), std::nullopt);
}

TEST_F(DictationFlowTest, TheWatchdogKeepsTheRecordingForARetryAndIgnoresTheLateResult) {
    for (const auto& [seconds, timeout] : std::vector<std::pair<double, double>>{{4, 30}, {40, 75}}) {
        SCOPED_TRACE(seconds);
        insertions_.clear();
        speak(kHelloWorld);
        startByShortcut();
        const auto run = recordAndStop(seconds);
        // The main loop does not turn: the engine's answer waits in the queue.
        timers_->advance(std::chrono::milliseconds(static_cast<long long>(timeout * 1000) - 100));
        EXPECT_EQ(kind(), Kind::transcribing);
        timers_->advance(100ms);
        EXPECT_EQ(env_->state.get(), RecordingState::failed("Transcription took too long. You can retry it."));
        EXPECT_EQ(status_->shown.back(), (StatusShown{"Transcription timed out", "clock", 2.4}));
        EXPECT_EQ(cues_.back(), Cue::attention);
        ASSERT_TRUE(env_->retryAudioURL.get());
        const fs::path kept = *env_->retryAudioURL.get();
        const std::string name = kept.filename().string();
        EXPECT_EQ(name.rfind("retry-", 0), 0u);
        ASSERT_EQ(name.size(), 6 + 36 + 4);
        EXPECT_TRUE(talvero::Uuid::fromString(name.substr(6, 36)));
        EXPECT_EQ(name.substr(42), ".wav");
        EXPECT_EQ(kept.parent_path().filename(), "Pending");

        finish(run);  // the late answer changes nothing
        EXPECT_EQ(kind(), Kind::failed);
        EXPECT_TRUE(insertions_.empty());
        EXPECT_TRUE(fs::exists(kept));
        EXPECT_FALSE(escapeRegistered());
        fs::remove(kept);
        env_->retryAudioURL.set(std::nullopt);
    }
}

TEST_F(DictationFlowTest, ARetryTranscribesTheKeptRecordingWithoutTypingIt) {
    speak(kHelloWorld);
    startByShortcut();
    const auto run = recordAndStop(2.0);
    timers_->advance(30s);
    finish(run);
    ASSERT_TRUE(env_->retryAudioURL.get());
    const fs::path kept = *env_->retryAudioURL.get();

    auto retry = env_->retryTranscription();
    pending_.push_back(retry);
    EXPECT_EQ(env_->retryAudioURL.get(), std::nullopt);
    EXPECT_EQ(kind(), Kind::transcribing);
    auto second = env_->retryTranscription();  // while transcribing: nothing
    EXPECT_TRUE(second.isDone());
    finish(retry);
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_EQ(env_->lastCleaned.get(), "hello world.");
    EXPECT_TRUE(insertions_.empty());
    EXPECT_EQ(env_->lastInsertion.get(), std::nullopt);
    EXPECT_EQ(status_->shown.back(), (StatusShown{"Transcript ready", "checkmark", 1.2}));
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_TRUE(pendingFiles().empty());
}

TEST_F(DictationFlowTest, AFailedRunKeepsItsAudioAndALaterSuccessLeavesItTheRetryTarget) {
    settings_->defaultModelID.set("parakeet-v2");  // not installed
    speak(kHelloWorld);
    startByShortcut();
    finish(recordAndStop(1.0));
    EXPECT_EQ(env_->state.get(),
              RecordingState::failed("Parakeet TDT v2 is not installed yet. Open Models to install it first."));
    EXPECT_EQ(status_->shown.back(), (StatusShown{"Transcription failed", "xmark", 2.4}));
    ASSERT_TRUE(env_->retryAudioURL.get());
    const fs::path kept = *env_->retryAudioURL.get();
    ASSERT_TRUE(fs::exists(kept));

    settings_->defaultModelID.set("parakeet-v3");
    speak(kHelloWorld);
    startByShortcut();  // from failed
    finish(recordAndStop(1.0));
    EXPECT_EQ(kind(), Kind::idle);
    EXPECT_EQ(insertions_.size(), 1u);
    // Nothing the user dictated is lost: the earlier recording waits for its retry.
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(env_->retryAudioURL.get(), std::optional<fs::path>(kept));
}

TEST_F(DictationFlowTest, AnInterruptedRecordingIsTranscribedButNotInserted) {
    speak(kHelloWorld);
    startByShortcut();
    source_->feedAll();
    clock_->advance(1s);
    source_->interrupt();  // the device went away
    ASSERT_TRUE(coretest::pumpUntil([&] { return kind() == Kind::idle; }));
    EXPECT_TRUE(insertions_.empty());
    EXPECT_EQ(env_->lastCleaned.get(), "hello world.");
    EXPECT_EQ(env_->lastInsertion.get(), std::nullopt);
    EXPECT_EQ(cues_, (std::vector<Cue>{Cue::start, Cue::finish, Cue::cancel}));
}

// A recording that stopped by itself says why, as the sound server answers
// just after, with the way out; the next start, or a microphone that works
// again, lets it go; while the cause changes it is told as it stands.
TEST_F(DictationFlowTest, AnInterruptedRecordingSaysWhyUntilAMicrophoneWorks) {
    using platform::audio::CaptureAccess;
    const struct {
        CaptureAccess after;
        std::string said;
    } rows[] = {
        {CaptureAccess::noServer, "The recording stopped: the sound server stopped. What was said before it is transcribed."},
        {CaptureAccess::noInput, "The recording stopped: its microphone was removed, and the sound server has no other input."},
        {CaptureAccess::granted, "The recording stopped: its microphone was removed or changed."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.said);
        gate_.set(CaptureAccess::granted);
        speak(kHelloWorld);
        startByShortcut();
        EXPECT_EQ(env_->interruptionNote.get(), "");
        source_->feedAll();
        clock_->advance(1s);
        gate_.set(row.after);
        source_->interrupt();
        ASSERT_TRUE(coretest::pumpUntil([&] { return kind() == Kind::idle && !env_->interruptionNote.get().empty(); }));
        EXPECT_EQ(env_->interruptionNote.get().rfind(row.said, 0), 0u) << env_->interruptionNote.get();
        if (row.after == CaptureAccess::noServer) {
            // The server comes back without its microphone: the way out follows.
            gate_.set(CaptureAccess::noInput);
            permissions_->refreshStatuses();
            EXPECT_NE(env_->interruptionNote.get().find("Plug in a microphone"), std::string::npos);
            gate_.set(CaptureAccess::granted);
            permissions_->refreshStatuses();
            EXPECT_EQ(env_->interruptionNote.get(), "");
        }
    }
}

TEST_F(DictationFlowTest, AMicrophoneThatSendsNoSoundIsNamedWithWhatToDo) {
    const struct {
        std::string chosen;  // the microphone setting
        std::string description;
        std::string named;
    } rows[] = {
        {"", "Built-in Audio Analog Stereo", "\"Built-in Audio Analog Stereo\""},
        {"usb-headset", "USB Headset Mono", "\"USB Headset Mono\""},
        {"", "", "the microphone"},  // a source the server does not describe
    };
    source_->setKnownSources({"usb-headset"});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.description);
        settings_->microphoneUID.set(row.chosen);
        source_->setDescription(row.description);
        cues_.clear();
        startByShortcut();  // nothing was queued: no sound arrives
        EXPECT_EQ(env_->state.get(),
                  RecordingState::failed("Could not record from " + row.named +
                                             ": no audio arrived from the input source. Check that it is plugged in "
                                             "and not muted, or choose another microphone in Settings (Quick start).",
                                         talvero::TranscriptSource::dictation));
        EXPECT_EQ(cues_, std::vector<Cue>{Cue::attention});
        EXPECT_FALSE(escapeRegistered());
        EXPECT_EQ(captureFiles(), 0u);
    }
}

TEST_F(DictationFlowTest, ThePermissionRefusedFailsWithoutACue) {
    gate_.deny();
    env_->handleShortcutPress(ShortcutAction::dictation);
    ASSERT_TRUE(coretest::pumpUntil([&] { return kind() == Kind::failed; }));
    EXPECT_EQ(env_->state.get().message,
              "The sound server refused this application's connection, so the microphone cannot be used. Run the "
              "application as the user logged in to the desktop, whose sound server it is, then try again.");
    EXPECT_TRUE(cues_.empty());
    EXPECT_FALSE(escapeRegistered());
}

// A start the microphone refused (no server, no microphone, refused) ends
// once the microphone's state changes (it works, or another cause holds,
// which Home's hero names), so its banner does not tell what no longer
// holds; a failure of another cause stays until the user acts.
TEST_F(DictationFlowTest, AMicrophoneRefusalEndsOnceItsCauseIsGone) {
    using platform::audio::CaptureAccess;
    const CaptureAccess refusals[] = {CaptureAccess::noInput, CaptureAccess::noServer, CaptureAccess::denied};
    for (const CaptureAccess refused : refusals) {
        for (const CaptureAccess then : {CaptureAccess::granted, CaptureAccess::noInput, CaptureAccess::noServer}) {
            if (then == refused) continue;
            gate_.set(refused);
            env_->handleShortcutPress(ShortcutAction::dictation);
            ASSERT_TRUE(coretest::pumpUntil([&] { return kind() == Kind::failed; }));
            if (refused == CaptureAccess::noInput) {
                EXPECT_EQ(env_->state.get().message.rfind("No microphone is connected", 0), 0u)
                    << env_->state.get().message;
            }
            permissions_->refreshStatuses();  // the same answer: still failed
            EXPECT_EQ(kind(), Kind::failed);
            gate_.set(then);
            permissions_->refreshStatuses();
            EXPECT_EQ(kind(), Kind::idle);
        }
    }
    gate_.set(CaptureAccess::granted);
    permissions_->refreshStatuses();
    // The server lost the stream: not a cause the microphone's state tells, so the failure stays.
    source_->failNextStart("the sound server ended the recording stream", platform::audio::AudioError::Code::captureFailed);
    startByShortcut();
    ASSERT_EQ(kind(), Kind::failed);
    gate_.set(CaptureAccess::noInput);
    permissions_->refreshStatuses();
    gate_.set(CaptureAccess::granted);
    permissions_->refreshStatuses();
    EXPECT_EQ(kind(), Kind::failed);
}

// A start the server granted but linked to no microphone (its session
// manager gone) fails as the microphone's state says; the failure ends once
// that state changes (a read finds the microphone working), as a refusal's
// does, so Home tells what holds rather than a failure no longer true.
// A start the microphone failed (the server linked it to nothing, the
// source sent nothing) is Home's failure only while its cause holds.
TEST_F(DictationFlowTest, AStartTheMicrophoneFailedEndsOnceItsMicrophoneWorks) {
    using State = talvero::PermissionsCenter::MicrophoneState;
    using platform::audio::CaptureAccess;
    using Code = platform::audio::AudioError::Code;
    for (const CaptureAccess then : {CaptureAccess::granted, CaptureAccess::noInput}) {
        SCOPED_TRACE(then == CaptureAccess::granted ? "linked again" : "no microphone");
        gate_.set(CaptureAccess::granted);
        permissions_->refreshStatuses();
        source_->failNextStart("the sound server answers, but it connected the recording to no microphone",
                               Code::notLinked);
        startByShortcut();
        ASSERT_EQ(kind(), Kind::failed);
        EXPECT_EQ(permissions_->microphone.get(), State::notLinked);
        gate_.set(CaptureAccess::notLinked);
        permissions_->refreshStatuses();  // the same answer: still failed
        EXPECT_EQ(kind(), Kind::failed);
        gate_.set(then);
        permissions_->refreshStatuses();
        EXPECT_EQ(kind(), Kind::idle) << env_->state.get().message;
    }
    // The source sent nothing: failed while it is silent, over once it is heard.
    gate_.set(CaptureAccess::granted);
    permissions_->refreshStatuses();
    source_->failNextStart("the microphone sent no audio", Code::noAudio);
    startByShortcut();
    ASSERT_EQ(kind(), Kind::failed);
    EXPECT_EQ(permissions_->microphone.get(), State::silent);
    permissions_->microphoneHeard(true);
    EXPECT_EQ(permissions_->microphone.get(), State::granted);
    EXPECT_EQ(kind(), Kind::idle) << env_->state.get().message;
}

TEST_F(DictationFlowTest, TheFormatShortcutCleansInTheAdvancedStyleAndThisApplicationOnlyGetsACopy) {
    frontIsSelf_ = true;
    speak({10, 10, 11});  // "hello hello world"
    env_->handleShortcutPress(ShortcutAction::dictateFormat);
    ASSERT_TRUE(coretest::pumpUntil([&] { return kind() == Kind::recording; }));
    EXPECT_TRUE(env_->recordingIsFormat.get());
    source_->feedAll();
    clock_->advance(1s);
    env_->handleShortcutPress(ShortcutAction::dictateFormat);
    ASSERT_TRUE(coretest::pumpUntil([&] { return kind() == Kind::idle; }));
    ASSERT_EQ(insertions_.size(), 1u);
    EXPECT_EQ(insertions_[0].text, "Hello world");
    EXPECT_TRUE(insertions_[0].copyOnly);
    EXPECT_EQ(status_->shown.back(), (StatusShown{"Copied to clipboard", "doc.on.doc", 1.2}));
    EXPECT_FALSE(env_->recordingIsFormat.get());
}

TEST_F(DictationFlowTest, TypingCutShortSaysSoWhateverCutItShort) {
    struct Case {
        const char* what;
        std::optional<talvero::ActiveApplication> frontAfter;
    };
    const Case cases[] = {
        // The editor closes while the text is typed; this application's window takes the focus.
        {"another application in front", talvero::ActiveApplication{"talvero-voice", "Talvero Vurer"}},
        // Another window of the editor takes the keyboard: the same application is in front.
        {"another window of the same application", talvero::ActiveApplication{"org.example.Editor", "Editor"}},
        {"nothing in front", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        front_ = talvero::ActiveApplication{"org.example.Editor", "Editor"};
        env_->lastActionMessage.set(std::nullopt);
        speak(kHelloWorld);
        startByShortcut();
        source_->feedAll();
        clock_->advance(1500ms);
        insertionResult_ = [this, &c] {
            front_ = c.frontAfter;
            return talvero::InsertionResult{InsertionOutcome::copiedAfterFailure, talvero::kFocusChangedMessage,
                                            "the window lost the keyboard"};
        };
        env_->handleShortcutPress(ShortcutAction::dictation);
        ASSERT_TRUE(coretest::pumpUntil([&] { return kind() == Kind::idle; }));
        EXPECT_EQ(env_->lastInsertion.get(), std::optional<InsertionOutcome>(InsertionOutcome::copiedAfterFailure));
        EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>("Focus changed — copied instead."));
        EXPECT_EQ(status_->shown.back(),
                  (StatusShown{"Focus changed — copied instead.", "exclamationmark.triangle", 1.6}));
    }
}

// The key that ended the dictation may still be down as the text is ready:
// the wait for it runs on a worker, before the text goes out, so the main
// thread's events go on meanwhile (a file transcription has no key to wait for).
TEST_F(DictationFlowTest, TheWaitForTheUsersKeysRunsOffTheMainThreadBeforeTheTextIsTyped) {
    speak(kHelloWorld);
    startByShortcut();
    source_->feedAll();
    clock_->advance(1500ms);
    env_->handleShortcutPress(ShortcutAction::dictation);
    ASSERT_TRUE(coretest::pumpUntil([&] { return kind() == Kind::idle; }));
    ASSERT_EQ(insertions_.size(), 1u);
    const std::lock_guard lock(heldKeysMutex_);
    ASSERT_EQ(heldKeyWaits_.size(), 1u);
    EXPECT_NE(heldKeyWaits_[0].thread, std::this_thread::get_id());
    EXPECT_EQ(heldKeyWaits_[0].insertionsBefore, 0u);
}

// Text only copied because of the user's keys or the desktop says why, on the
// panel, in the last action and in the log's delivery line.
TEST_F(DictationFlowTest, TextCopiedBecauseOfTheKeysSaysWhy) {
    const talvero::InsertionResult results[] = {
        {InsertionOutcome::copied, talvero::kKeyHeldMessage, "a key of the user's was still held"},
        {InsertionOutcome::copiedAfterFailure, talvero::kKeyPressedMessage, "the user pressed a key while it was typed"},
        {InsertionOutcome::copiedAfterFailure, talvero::kTypingStoppedMessage, "the desktop's typing session ended"},
    };
    const auto dictate = [this] {
        speak(kHelloWorld);
        startByShortcut();
        source_->feedAll();
        clock_->advance(1500ms);
        env_->handleShortcutPress(ShortcutAction::dictation);
        return coretest::pumpUntil([&] { return kind() == Kind::idle; });
    };
    for (const auto& result : results) {
        SCOPED_TRACE(result.reason);
        env_->lastActionMessage.set(std::nullopt);
        insertionResult_ = [&result] { return result; };
        ASSERT_TRUE(dictate());
        EXPECT_EQ(env_->lastInsertion.get(), std::optional<InsertionOutcome>(result.outcome));
        EXPECT_EQ(env_->lastInsertionMessage.get(), std::string(result.message));
        EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>(std::string(result.message)));
        EXPECT_EQ(status_->shown.back(), (StatusShown{std::string(result.message), "exclamationmark.triangle", 1.6}));
        EXPECT_EQ(env_->lastInsertionReason, result.reason);
    }
    // Typed whole: nothing of the last one's stays.
    insertionResult_ = nullptr;
    ASSERT_TRUE(dictate());
    EXPECT_EQ(env_->lastInsertionMessage.get(), "");
    EXPECT_EQ(status_->shown.back(), (StatusShown{"Inserted", "checkmark", 1.2}));
}

TEST_F(DictationFlowTest, TextTheClipboardDidNotTakeIsNotCalledCopied) {
    speak(kHelloWorld);
    startByShortcut();
    source_->feedAll();
    clock_->advance(1500ms);
    insertionResult_ = [] { return talvero::InsertionResult{InsertionOutcome::notCopied, {}, {}}; };
    env_->handleShortcutPress(ShortcutAction::dictation);
    ASSERT_TRUE(coretest::pumpUntil([&] { return kind() == Kind::idle; }));
    EXPECT_EQ(env_->lastInsertion.get(), std::optional<InsertionOutcome>(InsertionOutcome::notCopied));
    EXPECT_FALSE(env_->lastActionMessage.get());  // not "copied instead"
    EXPECT_EQ(status_->shown.back(), (StatusShown{"Not copied: see History", "exclamationmark", 1.6}));
}

TEST_F(DictationFlowTest, TheElapsedTimeTicksWhileRecording) {
    speak(kHelloWorld);
    startByShortcut();
    clock_->advance(700ms);
    timers_->advance(250ms);
    EXPECT_DOUBLE_EQ(env_->elapsed.get(), 0.7);
    env_->cancelDictation();
    timers_->advance(250ms);
    EXPECT_DOUBLE_EQ(env_->elapsed.get(), 0.0);
}

}  // namespace dictation_flow_tests
