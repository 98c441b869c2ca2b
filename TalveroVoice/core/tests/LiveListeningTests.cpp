// Live listening through the real engine on the fixture model set: start
// and stop, the queue, the other-audio poll, the wake phrase, the spoken
// commands, the live record's 300 s window, and the hand-over to a dictation.
#include "DictationFixture.h"
#include "StoredEnvironmentFixture.h"

#include "talvero/AudioFiles.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/TranscriptRecord.h"

#include "SeededOrders.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>

namespace live_listening_tests {

using namespace dictationtest;
using talvero::CommandKey;
using talvero::InsertionOutcome;
using talvero::TranscriptionOutput;
using Cue = talvero::SoundFeedback::Cue;
using Kind = talvero::RecordingState::Kind;

// Token ids of the fixture vocabulary.
inline const std::vector<int> kGoodMorning{27, 28, 21};
inline const std::vector<int> kQuickBrown{1, 2, 3};
inline const std::vector<int> kOneTwoThree{18, 19, 20};

class LiveListeningTest : public DictationTest {
protected:
    LiveListeningTest() {
        fs::create_directories(scratch_ / "live");
        modelStore_->refresh();
        talvero::AppEnvironment::Services live = services();
        live.container = container_;
        live.saveTranscript = nullptr;  // the real records
        live.liveSource = liveSource_;
        live.liveSegmentFolder = scratch_ / "live";
        live.liveHUD = liveHUD_;
        live.clipboard = clipboard_;
        live.isOtherAudioPlaying = [answers = answers_] { return answers->answer(); };
        live.notifications = notifications_;
        live.pressReturn = [this] { keys_.push_back("Return"); };
        live.postCommandShortcut = [this](CommandKey key) {
            keys_.push_back(std::string("Ctrl+") + "VZAS"[static_cast<int>(key)]);
        };
        live.blockingPause = [this](std::chrono::milliseconds pause) {
            keys_.push_back("pause " + std::to_string(pause.count()) + " ms");
        };
        env_ = talvero::AppEnvironment::make(std::move(live));
    }

    // A start waits for the device's first buffer: one of silence.
    void deviceReady() { liveSource_->append(std::vector<float>(2048, 0.0f)); }

    void startListening(bool interactive = true) {
        deviceReady();
        pending_.push_back(env_->startLiveListening(interactive));
        ASSERT_TRUE(coretest::pumpUntil([&] { return pending_.back().isDone(); }));
    }

    // A segment file holding `tokens`, as the capture would hand it over.
    talvero::LiveAudioCapture::Segment segment(const std::vector<int>& tokens) {
        auto audio = asrtest::encodeFrames(asrtest::threeTokenFrames(tokens), 16384);
        const auto url = talvero::writeTemporaryAudioFile(audio, talvero::liveFilePrefix, scratch_ / "live");
        EXPECT_TRUE(url);
        return {url.value_or(fs::path()), static_cast<double>(audio.size()) / 16000.0, 0.5f};
    }

    std::size_t segmentFiles() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(scratch_ / "live"), {}));
    }
    bool settled() const { return !env_->liveProcessing && env_->liveQueue.empty(); }

    // The other-audio poll's timer fires: its question goes to a worker.
    [[nodiscard]] bool firePoll() {
        pollWaiting_ = timers_->activeCount();
        timers_->advance(1500ms);
        return pollWaiting_ > 0 && timers_->activeCount() == pollWaiting_ - 1;
    }
    // The poll's answer is in and it waits on its timer again. A busy machine
    // answers late: time moved on before this would find no timer to fire.
    [[nodiscard]] bool pollAnswered() {
        return coretest::pumpUntil([&] { return timers_->activeCount() == pollWaiting_; });
    }
    [[nodiscard]] bool pollRound() { return firePoll() && pollAnswered(); }

    void process(const std::string& text, double duration = 2.0) {
        env_->processLiveSegment(TranscriptionOutput{text, 0.9f, duration, 0.1, "parakeet-v3"}, duration);
    }

    std::vector<std::shared_ptr<talvero::TranscriptRecord>> records() const {
        return container_->mainContext().transcriptsNewestFirst();
    }

    std::shared_ptr<talvero::ModelContainer> container_{talvero::ModelContainer::inMemory()};
    std::shared_ptr<platform::audio::BufferCaptureSource> liveSource_ =
        std::make_shared<platform::audio::BufferCaptureSource>(
            platform::audio::AudioFormat{16000, 1, platform::audio::CommonFormat::float32, true});
    std::shared_ptr<RecordingCapsule> liveHUD_ = std::make_shared<RecordingCapsule>();
    std::shared_ptr<RecordingClipboard> clipboard_ = std::make_shared<RecordingClipboard>();
    std::shared_ptr<storedenvtest::RecordingNotifications> notifications_ =
        std::make_shared<storedenvtest::RecordingNotifications>();
    // A held question must not outlast the test: the workers are joined after this.
    ~LiveListeningTest() override { answers_->release(); }

    // The sound server's answers to the other-audio question, asked on a
    // worker: each reads the other audio as it is asked and, held, answers
    // only once let go, as a busy server does late.
    class AudioAnswers {
    public:
        std::atomic<bool> playing = false;

        bool answer() {
            std::unique_lock lock(mutex_);
            const bool answer = playing.load();
            ++asked_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !held_; });
            return answer;
        }
        void hold() {
            const std::lock_guard lock(mutex_);
            held_ = true;
        }
        void release() {
            const std::lock_guard lock(mutex_);
            held_ = false;
            changed_.notify_all();
        }
        int asked() {
            const std::lock_guard lock(mutex_);
            return asked_;
        }

    private:
        std::mutex mutex_;
        std::condition_variable changed_;
        bool held_ = false;
        int asked_ = 0;
    };

    std::shared_ptr<AudioAnswers> answers_ = std::make_shared<AudioAnswers>();  // a worker's question may hold it
    std::atomic<bool>& otherAudio_ = answers_->playing;
    std::size_t pollWaiting_ = 0;  // the timers while the poll waits on its own
    std::vector<std::string> keys_;
};

TEST_F(LiveListeningTest, StartListensOnceAndStopResetsEverything) {
    settings_->liveModeEnabled.set(true);
    startListening();
    EXPECT_TRUE(env_->isLiveListening.get());
    EXPECT_EQ(env_->liveStatus.get(), "Listening");
    EXPECT_FALSE(env_->liveAudioPaused.get());
    EXPECT_TRUE(liveHUD_->visible);
    EXPECT_TRUE(liveSource_->running());
    EXPECT_EQ(cues_, (std::vector<Cue>{Cue::start}));

    startListening();  // already on: nothing changes
    EXPECT_EQ(cues_, (std::vector<Cue>{Cue::start}));
    EXPECT_EQ(liveHUD_->shows, 1);

    env_->stopLiveListening(true, true);
    EXPECT_FALSE(env_->isLiveListening.get());
    EXPECT_EQ(env_->liveStatus.get(), "Off");
    EXPECT_FALSE(liveHUD_->visible);
    EXPECT_FALSE(liveSource_->running());
    EXPECT_FALSE(settings_->liveModeEnabled.get());
    EXPECT_EQ(cues_, (std::vector<Cue>{Cue::start, Cue::cancel}));
    EXPECT_EQ(env_->liveLevels.get(), std::vector<float>(36, 0.02f));

    env_->stopLiveListening(false, true);  // already off: still resets and plays the cue
    EXPECT_EQ(env_->liveStatus.get(), "Off");
    EXPECT_EQ(cues_.back(), Cue::cancel);
}

// Listening whose source went stops with the cancel cue and says why, as the
// sound server answers just after (the server stopped, no microphone left);
// the setting stays on, and it listens again by itself once a microphone
// works (the server's news, or any read of the microphone).
TEST_F(LiveListeningTest, ListeningWhoseSourceWentSaysWhyAndListensAgainOnceAMicrophoneWorks) {
    using platform::audio::CaptureAccess;
    using ProblemKind = talvero::LiveStartProblem::Kind;
    const struct {
        CaptureAccess after;
        std::string said;
    } rows[] = {
        {CaptureAccess::noServer, "Live listening stopped: the sound server stopped."},
        {CaptureAccess::noInput, "Live listening stopped: its microphone was removed, and the sound server has no other input."},
        {CaptureAccess::noServer, "Live listening stopped: the sound server stopped."},
    };
    settings_->liveModeEnabled.set(true);
    startListening();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.said);
        notifications_->added.clear();
        gate_.set(row.after);
        liveSource_->interrupt();
        ASSERT_TRUE(coretest::pumpUntil([&] { return !env_->isLiveListening.get() && env_->liveStartProblem.get(); }));
        EXPECT_EQ(env_->liveStartProblem.get()->kind, ProblemKind::microphoneNeeded);
        EXPECT_EQ(env_->liveStartProblem.get()->message.rfind(row.said, 0), 0u) << env_->liveStartProblem.get()->message;
        EXPECT_TRUE(settings_->liveModeEnabled.get());
        ASSERT_EQ(notifications_->added.size(), 1u);
        EXPECT_EQ(notifications_->added[0].title, "Live listening stopped");
        EXPECT_EQ(cues_.back(), Cue::cancel);
        // A microphone comes: listening starts again by itself.
        deviceReady();
        gate_.set(CaptureAccess::granted);
        env_->services().permissions->refreshStatuses();
        ASSERT_TRUE(coretest::pumpUntil([&] { return env_->isLiveListening.get(); }));
        EXPECT_FALSE(env_->liveStartProblem.get());
        EXPECT_EQ(cues_.back(), Cue::start);
    }
    // Stopped by the user, it waits no more.
    env_->stopLiveListening(true, true);
    gate_.set(CaptureAccess::noServer);
    env_->services().permissions->refreshStatuses();
    deviceReady();
    gate_.set(CaptureAccess::granted);
    env_->services().permissions->refreshStatuses();
    coretest::pump();
    EXPECT_FALSE(env_->isLiveListening.get());
}

// A server that hangs sends neither audio nor an end to the stream: once
// the microphone reads "not answering", listening stops as for a source that
// went, says why with the way out, and listens again once it answers.
TEST_F(LiveListeningTest, AServerThatHangsStopsListeningUntilItAnswers) {
    using platform::audio::CaptureAccess;
    settings_->liveModeEnabled.set(true);
    startListening();
    ASSERT_TRUE(env_->isLiveListening.get());
    gate_.set(CaptureAccess::notAnswering);
    env_->services().permissions->refreshStatuses();
    ASSERT_TRUE(coretest::pumpUntil([&] { return !env_->isLiveListening.get() && env_->liveStartProblem.get(); }));
    const std::string said = env_->liveStartProblem.get()->message;
    EXPECT_EQ(said.rfind("Live listening stopped: the sound server stopped answering.", 0), 0u) << said;
    EXPECT_NE(said.find("pulseaudio -k"), std::string::npos) << said;
    EXPECT_TRUE(settings_->liveModeEnabled.get());
    EXPECT_EQ(cues_.back(), Cue::cancel);

    deviceReady();
    gate_.set(CaptureAccess::granted);
    env_->services().permissions->refreshStatuses();
    ASSERT_TRUE(coretest::pumpUntil([&] { return env_->isLiveListening.get(); }));
    EXPECT_FALSE(env_->liveStartProblem.get());
}

// Each way a start fails, asked for by the user (the tray, Home) or not (at
// launch, after a dictation): the setting goes off (but while it waits for a
// microphone), the status and the
// problem say why and what to do, and only a start the user asked for posts
// a notification, since its menu has closed and no window need be open.
TEST_F(LiveListeningTest, StartsThatCannotListenSayWhyWithTheWayOut) {
    using ProblemKind = talvero::LiveStartProblem::Kind;
    using platform::audio::CaptureAccess;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string status;
        ProblemKind kind;
        std::optional<std::string> lastAction;  // the last action message, where one is set
        std::string said;                       // in the problem's message or way out
        std::string wayOut;
    };
    const std::vector<Case> cases{
        {"model missing", [&] { settings_->defaultModelID.set("parakeet-v2"); }, "Model missing",
         ProblemKind::modelMissing, "Install a speech model before starting live listening.",
         "Install a speech model", "Open Models"},
        {"capture fails", [&] { liveSource_->failNextStart("device gone"); }, "Could not start",
         ProblemKind::captureFailed, std::nullopt, "device gone", "Connect a microphone"},
        {"sound server refuses", [&] { gate_.deny(); }, "Microphone needed", ProblemKind::microphoneNeeded,
         std::nullopt, "refused this application", ""},
        {"no sound server", [&] { gate_.set(CaptureAccess::noServer); }, "Microphone needed",
         ProblemKind::microphoneNeeded, std::nullopt, "No sound server is running", ""},
    };
    for (const bool interactive : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (interactive ? ", asked for" : ", at launch"));
            settings_->liveModeEnabled.set(true);
            env_->lastActionMessage.set(std::nullopt);
            notifications_->added.clear();
            c.arrange();
            startListening(interactive);
            EXPECT_FALSE(env_->isLiveListening.get());
            EXPECT_EQ(env_->liveStatus.get(), c.status);
            // Without a microphone it waits for one, the setting left on; other causes end the wish.
            EXPECT_EQ(settings_->liveModeEnabled.get(), c.kind == ProblemKind::microphoneNeeded);
            EXPECT_TRUE(cues_.empty());
            if (c.lastAction) EXPECT_EQ(env_->lastActionMessage.get(), c.lastAction);
            const auto problem = env_->liveStartProblem.get();
            ASSERT_TRUE(problem);
            // The capture's own description is the last action message too.
            if (c.kind == ProblemKind::captureFailed) EXPECT_EQ(env_->lastActionMessage.get(), problem->message);
            EXPECT_EQ(problem->kind, c.kind);
            const std::string told = problem->message + " " + problem->wayOut;
            EXPECT_NE(told.find(c.said), std::string::npos) << told;
            EXPECT_NE(problem->wayOut.find(c.wayOut), std::string::npos) << problem->wayOut;
            // The microphone's own text says what to do here.
            if (c.kind == ProblemKind::microphoneNeeded) EXPECT_NE(problem->message.find("then try again"), std::string::npos);

            ASSERT_EQ(notifications_->added.size(), interactive ? 1u : 0u);
            if (interactive) {
                EXPECT_EQ(notifications_->added[0].title, "Live listening did not start");
                EXPECT_NE(notifications_->added[0].body.find(c.said), std::string::npos);
                EXPECT_NE(notifications_->added[0].body.find(c.wayOut), std::string::npos);
            }
            settings_->defaultModelID.set("parakeet-v3");
            gate_.set(CaptureAccess::granted);
        }
    }

    // A start that works, and a stop, leave no problem behind.
    settings_->defaultModelID.set("parakeet-v2");
    startListening(true);
    ASSERT_TRUE(env_->liveStartProblem.get());
    settings_->defaultModelID.set("parakeet-v3");
    startListening(true);
    EXPECT_TRUE(env_->isLiveListening.get());
    EXPECT_FALSE(env_->liveStartProblem.get());
    env_->stopLiveListening(true, true);
    settings_->defaultModelID.set("parakeet-v2");
    startListening(true);
    ASSERT_TRUE(env_->liveStartProblem.get());
    env_->stopLiveListening(true, false);
    EXPECT_FALSE(env_->liveStartProblem.get());
}

TEST_F(LiveListeningTest, SegmentsAreTranscribedOneAtATimeInArrivalOrder) {
    startListening();
    env_->enqueueLiveSegment(segment(kHelloWorld));
    env_->enqueueLiveSegment(segment(kGoodMorning));
    env_->enqueueLiveSegment(segment(kQuickBrown));
    env_->enqueueLiveSegment(segment(kOneTwoThree));
    EXPECT_TRUE(env_->liveProcessing);
    EXPECT_EQ(env_->liveQueue.size(), 3u);  // the first is with the engine

    ASSERT_TRUE(coretest::pumpUntil([&] { return settled(); }));
    std::vector<std::string> typed;
    for (const auto& insertion : insertions_) {
        typed.push_back(insertion.text);
        EXPECT_FALSE(insertion.pressEnter);
        EXPECT_FALSE(insertion.copyOnly);
        EXPECT_EQ(insertion.target, std::optional<std::string>("org.example.Editor"));
    }
    EXPECT_EQ(typed, (std::vector<std::string>{"hello world. ", "good morning. ", "the quick brown ",
                                               "one two three "}));
    EXPECT_EQ(env_->livePreview.get(), "one two three");
    EXPECT_EQ(env_->liveStatus.get(), "Listening");
    EXPECT_EQ(modelStore_->activeModelID.get(), std::optional<std::string>("parakeet-v3"));
    EXPECT_EQ(segmentFiles(), 0u);
    // One session record holds them all.
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0]->text.get(), "hello world. good morning. the quick brown one two three");
    EXPECT_EQ(records()[0]->sourceRaw.get(), "live");
}

TEST_F(LiveListeningTest, StopDeletesQueuedSegmentsButTheOneInFlightIsStillTyped) {
    startListening();
    env_->enqueueLiveSegment(segment(kHelloWorld));
    env_->enqueueLiveSegment(segment(kGoodMorning));
    env_->enqueueLiveSegment(segment(kOneTwoThree));
    env_->stopLiveListening(false, false);
    EXPECT_TRUE(env_->liveQueue.empty());
    EXPECT_FALSE(env_->liveProcessing);
    EXPECT_EQ(segmentFiles(), 1u);  // the one with the engine

    ASSERT_TRUE(coretest::pumpUntil([&] { return segmentFiles() == 0; }));
    ASSERT_EQ(insertions_.size(), 1u);
    EXPECT_EQ(insertions_[0].text, "hello world. ");
    env_->enqueueLiveSegment(segment(kGoodMorning));  // after the stop: dropped
    EXPECT_EQ(segmentFiles(), 0u);
    EXPECT_FALSE(env_->liveProcessing);
}

TEST_F(LiveListeningTest, AFailedTranscriptionShowsItAndTheQueueGoesOn) {
    startListening();
    const fs::path broken = scratch_ / "live" / "talvero-live-broken.wav";
    std::ofstream(broken) << "not audio";
    env_->enqueueLiveSegment({broken, 1.0, 0.5f});
    ASSERT_TRUE(coretest::pumpUntil([&] { return settled(); }));
    EXPECT_EQ(env_->liveStatus.get(), "Could not transcribe");
    EXPECT_FALSE(fs::exists(broken));

    env_->enqueueLiveSegment(segment(kHelloWorld));
    ASSERT_TRUE(coretest::pumpUntil([&] { return settled(); }));
    EXPECT_EQ(env_->liveStatus.get(), "Listening");
    EXPECT_EQ(insertions_.size(), 1u);
}

TEST_F(LiveListeningTest, OtherAudioPausesListeningAndThePollResumesIt) {
    otherAudio_ = true;
    startListening();
    EXPECT_TRUE(env_->liveAudioPaused.get());
    EXPECT_EQ(env_->liveStatus.get(), "Paused while audio plays");
    env_->enqueueLiveSegment(segment(kHelloWorld));  // paused: dropped
    EXPECT_EQ(segmentFiles(), 0u);
    EXPECT_FALSE(env_->liveProcessing);

    otherAudio_ = false;
    timers_->advance(1499ms);
    coretest::pump();
    EXPECT_TRUE(env_->liveAudioPaused.get());
    timers_->advance(1ms);
    ASSERT_TRUE(coretest::pumpUntil([&] { return !env_->liveAudioPaused.get(); }));
    EXPECT_EQ(env_->liveStatus.get(), "Listening");

    env_->liveStatus.set(std::string("Could not transcribe"));
    ASSERT_TRUE(pollRound());  // unchanged paused state: the status stays
    EXPECT_EQ(env_->liveStatus.get(), "Could not transcribe");

    otherAudio_ = true;
    ASSERT_TRUE(pollRound());
    EXPECT_TRUE(env_->liveAudioPaused.get());
    EXPECT_EQ(env_->liveStatus.get(), "Paused while audio plays");

    // The setting is read on every segment: off, segments come in although still paused.
    settings_->livePauseDuringAudio.set(false);
    env_->enqueueLiveSegment(segment(kHelloWorld));
    ASSERT_TRUE(coretest::pumpUntil([&] { return settled(); }));
    EXPECT_EQ(insertions_.size(), 1u);

    env_->stopLiveListening(false, false);
    EXPECT_EQ(timers_->activeCount(), 0u);  // the poll ended
}

// Other audio that starts or ends before a poll's question, or while its
// answer is late: the answer that saw it pauses or resumes listening, and one
// that came before it leaves listening as it was.
TEST_F(LiveListeningTest, OtherAudioIsSeenWhateverTheMomentItStartsOrEnds) {
    const tvtest::SeededOrders orders("TV_OTHER_AUDIO", 6);
    startListening();
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        SCOPED_TRACE("TV_OTHER_AUDIO_SEED=" + std::to_string(seed) + " TV_OTHER_AUDIO_ORDERS=1");
        std::mt19937_64 draw(seed);
        for (int step = 0; step < 8; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const bool was = otherAudio_;
            const bool playing = draw() % 2 == 0;
            const bool late = draw() % 2 == 0;
            const bool duringTheAnswer = late && draw() % 2 == 0;
            ASSERT_EQ(env_->liveAudioPaused.get(), was);
            if (!duringTheAnswer) otherAudio_ = playing;
            if (late) answers_->hold();
            const int asked = answers_->asked();
            ASSERT_TRUE(firePoll());
            if (late) {
                ASSERT_TRUE(coretest::pumpUntil([&] { return answers_->asked() > asked; }));
                if (duringTheAnswer) otherAudio_ = playing;
                coretest::pump();
                EXPECT_EQ(env_->liveAudioPaused.get(), was);  // no answer yet
                answers_->release();
            }
            ASSERT_TRUE(pollAnswered());
            if (duringTheAnswer) {
                EXPECT_EQ(env_->liveAudioPaused.get(), was);  // the answer said what it saw
                ASSERT_TRUE(pollRound());
            }
            EXPECT_EQ(env_->liveAudioPaused.get(), playing);
            EXPECT_EQ(env_->liveStatus.get(), playing ? "Paused while audio plays" : "Listening");
            if (HasFailure()) return;
        }
    }
    env_->stopLiveListening(false, false);
    EXPECT_EQ(timers_->activeCount(), 0u);
}

TEST_F(LiveListeningTest, WithoutThePauseSettingNoPollRuns) {
    settings_->livePauseDuringAudio.set(false);
    otherAudio_ = true;
    startListening();
    EXPECT_FALSE(env_->liveAudioPaused.get());
    EXPECT_EQ(env_->liveStatus.get(), "Listening");
    EXPECT_EQ(timers_->activeCount(), 0u);
}

TEST_F(LiveListeningTest, TheWakePhraseGatesSegmentsOnlyWithVoiceCommandsOn) {
    struct Case {
        bool commands;
        bool wakeWord;
        std::string spoken;
        std::optional<std::string> typed;  // nothing: ignored
    };
    const std::vector<Case> cases{
        {true, true, "the quick brown fox", std::nullopt},
        {true, true, "hey talvero the quick brown fox", "the quick brown fox "},
        {true, false, "the quick brown fox", "the quick brown fox "},
        {true, false, "new line", std::nullopt},  // a command: not typed
        {false, true, "the quick brown fox", "the quick brown fox "},
        {false, false, "new line", "new line "},
        {true, false, "hello comma world", "hello, world "},
        {false, false, "hello comma world", "hello comma world "},
        {true, false, "   ", std::nullopt},
        {true, false, "ok", std::nullopt},
        {true, false, "yes", "yes "},
    };
    startListening();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spoken);
        settings_->voiceCommandsEnabled.set(c.commands);
        settings_->liveWakeWord.set(c.wakeWord);
        insertions_.clear();
        process(c.spoken);
        if (c.typed) {
            ASSERT_EQ(insertions_.size(), 1u);
            EXPECT_EQ(insertions_[0].text, *c.typed);
        } else {
            EXPECT_TRUE(insertions_.empty());
        }
    }
}

TEST_F(LiveListeningTest, EachSpokenCommandShowsItsLabelAndDoesItsEffect) {
    struct Case {
        std::string spoken;
        std::string label;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases{
        {"press return", "Press Return", {"Return"}},
        {"new line", "New line", {"Return"}},
        {"new paragraph", "New paragraph", {"Return", "pause 25 ms", "Return"}},
        {"copy that", "Copy last text", {}},
        {"paste", "Paste", {"Ctrl+V"}},
        {"undo", "Undo", {"Ctrl+Z"}},
        {"select all", "Select all", {"Ctrl+A"}},
        {"save", "Save", {"Ctrl+S"}},
    };
    startListening();
    process("one two three");
    insertions_.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spoken);
        keys_.clear();
        process(c.spoken);
        EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>(c.label));
        EXPECT_EQ(env_->livePreview.get(), c.label);
        EXPECT_EQ(keys_, c.keys);
    }
    EXPECT_TRUE(insertions_.empty());
    EXPECT_EQ(clipboard_->written, (std::vector<std::string>{"one two three"}));
    EXPECT_EQ(env_->lastCleaned.get(), "one two three");  // commands leave the last text
    ASSERT_EQ(records().size(), 1u);                       // and are not recorded
    EXPECT_EQ(records()[0]->text.get(), "one two three");

    settings_->liveModeEnabled.set(true);
    process("stop listening");
    EXPECT_FALSE(env_->isLiveListening.get());
    EXPECT_FALSE(settings_->liveModeEnabled.get());
    EXPECT_EQ(env_->liveStatus.get(), "Off");
    EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>("Stop live listening"));
    EXPECT_EQ(cues_.back(), Cue::cancel);
}

TEST_F(LiveListeningTest, CopyWithNothingTypedYetOnlyShowsTheLabel) {
    process("copy");
    EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>("Copy last text"));
    EXPECT_TRUE(clipboard_->written.empty());
}

TEST_F(LiveListeningTest, WhereTheTextGoesDependsOnTheFrontApplicationAndTheSettings) {
    startListening();
    frontIsSelf_ = true;
    process("the quick brown fox");
    EXPECT_TRUE(insertions_.empty());
    EXPECT_EQ(env_->lastCleaned.get(), "the quick brown fox");
    EXPECT_EQ(env_->lastApplication.get(), std::optional<std::string>("Editor"));

    frontIsSelf_ = false;
    settings_->liveInsert.set(false);
    env_->lastInsertion.set(InsertionOutcome::copied);
    process("good morning");
    EXPECT_TRUE(insertions_.empty());
    EXPECT_EQ(env_->lastInsertion.get(), std::optional<InsertionOutcome>(InsertionOutcome::copied));

    // Without history nothing is recorded, but the text still goes out.
    settings_->liveInsert.set(true);
    settings_->liveSaveHistory.set(false);
    process("one two three");
    EXPECT_EQ(insertions_.size(), 1u);
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0]->text.get(), "the quick brown fox good morning");
}

TEST_F(LiveListeningTest, ASentenceWhoseTypingStoppedPartWaySaysSo) {
    startListening();
    insertionResult_ = [] {
        return talvero::InsertionResult{InsertionOutcome::copiedAfterFailure, talvero::kFocusChangedMessage,
                                        "the window lost the keyboard"};
    };
    process("the quick brown fox");
    ASSERT_EQ(insertions_.size(), 1u);
    EXPECT_EQ(env_->lastInsertion.get(), std::optional<InsertionOutcome>(InsertionOutcome::copiedAfterFailure));
    EXPECT_EQ(env_->lastActionMessage.get(), std::optional<std::string>("Focus changed — copied instead."));

    // A sentence typed whole says nothing of its own.
    env_->lastActionMessage.set(std::nullopt);
    insertionResult_ = nullptr;
    process("good morning");
    EXPECT_EQ(env_->lastInsertion.get(), std::optional<InsertionOutcome>(InsertionOutcome::inserted));
    EXPECT_EQ(env_->lastActionMessage.get(), std::nullopt);
}

TEST_F(LiveListeningTest, TheSessionRecordTakesSegmentsFor299SecondsThenANewOneBegins) {
    startListening();
    process("the quick brown fox", 2.0);
    ASSERT_EQ(records().size(), 1u);
    const talvero::Uuid first = records()[0]->id.get();
    EXPECT_EQ(env_->liveSessionRecordID, std::optional<talvero::Uuid>(first));

    clock_->advance(299s);
    process("good morning", 1.5);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0]->text.get(), "the quick brown fox good morning");
    EXPECT_EQ(records()[0]->rawText.get(), "the quick brown fox\ngood morning");
    EXPECT_DOUBLE_EQ(records()[0]->duration.get(), 3.5);
    EXPECT_EQ(env_->lastRecordID.get(), std::optional<talvero::Uuid>(first));

    clock_->advance(1s);  // 300 s after the record began
    process("one two three", 1.0);
    ASSERT_EQ(records().size(), 2u);
    EXPECT_NE(records()[0]->id.get(), first);
    EXPECT_EQ(records()[0]->text.get(), "one two three");
    EXPECT_EQ(env_->liveSessionRecordID, std::optional<talvero::Uuid>(records()[0]->id.get()));

    // A restart begins a new record even inside the window.
    env_->stopLiveListening(false, false);
    startListening();
    process("hello world", 1.0);
    EXPECT_EQ(records().size(), 3u);
}

TEST_F(LiveListeningTest, ADictationSuspendsListeningAndResumesItAtItsEnd) {
    settings_->liveModeEnabled.set(true);
    startListening();
    speak(kHelloWorld);
    startByShortcut();
    ASSERT_EQ(kind(), Kind::recording);
    EXPECT_FALSE(env_->isLiveListening.get());
    EXPECT_TRUE(env_->liveSuspended);
    EXPECT_EQ(env_->liveStatus.get(), "Off");
    EXPECT_TRUE(settings_->liveModeEnabled.get());

    pending_.push_back(env_->startLiveListening(true));  // asked for during the dictation
    ASSERT_TRUE(coretest::pumpUntil([&] { return pending_.back().isDone(); }));
    EXPECT_EQ(env_->liveStatus.get(), "Paused during dictation");

    deviceReady();
    finish(recordAndStop(1.5));
    ASSERT_EQ(insertions_.size(), 1u);
    EXPECT_EQ(insertions_[0].text, "hello world.");
    ASSERT_TRUE(coretest::pumpUntil([&] { return env_->isLiveListening.get(); }));
    EXPECT_FALSE(env_->liveSuspended);
    EXPECT_EQ(env_->liveStatus.get(), "Listening");
    EXPECT_EQ(cues_, (std::vector<Cue>{Cue::start, Cue::start, Cue::finish, Cue::start}));
}

TEST_F(LiveListeningTest, AStartAskedForDuringADictationThatDidNotSuspendListeningStaysOff) {
    settings_->liveModeEnabled.set(true);
    speak(kHelloWorld);
    startByShortcut();
    startListening();
    EXPECT_EQ(env_->liveStatus.get(), "Paused during dictation");
    finish(recordAndStop(1.5));
    coretest::pump();
    EXPECT_FALSE(env_->isLiveListening.get());
    EXPECT_TRUE(settings_->liveModeEnabled.get());
}

TEST_F(LiveListeningTest, AMemoryPressureUnloadDeferredWhileListeningRunsAtTheStop) {
    startListening();
    env_->enqueueLiveSegment(segment(kHelloWorld));
    ASSERT_TRUE(coretest::pumpUntil([&] { return settled(); }));
    ASSERT_TRUE(engine_->loadedID());

    env_->handleMemoryPressure();
    EXPECT_TRUE(env_->pendingMemoryUnload);
    EXPECT_TRUE(modelStore_->activeModelID.get());

    env_->stopLiveListening(true, true);
    EXPECT_FALSE(env_->pendingMemoryUnload);
    ASSERT_TRUE(coretest::pumpUntil([&] { return !modelStore_->activeModelID.get(); }));
    EXPECT_FALSE(engine_->loadedID());
}

TEST_F(LiveListeningTest, TheCapsuleUndoPostsCtrlZOnlyAfterATypedInsertion) {
    startListening();
    env_->lastInsertion.set(InsertionOutcome::copied);
    env_->undoLiveInsertionAndStop();
    EXPECT_TRUE(keys_.empty());
    EXPECT_FALSE(env_->isLiveListening.get());

    env_->undoLiveInsertionAndStop();  // off: nothing
    EXPECT_EQ(cues_.back(), Cue::cancel);

    startListening();
    env_->lastInsertion.set(InsertionOutcome::inserted);
    env_->undoLiveInsertionAndStop();
    EXPECT_EQ(keys_, (std::vector<std::string>{"Ctrl+Z"}));
    EXPECT_FALSE(env_->isLiveListening.get());
    EXPECT_FALSE(settings_->liveModeEnabled.get());
}

TEST_F(LiveListeningTest, TheCapturesSegmentsReachTheQueueOnTheMainThread) {
    startListening();
    auto audio = asrtest::encodeFrames(asrtest::threeTokenFrames(kHelloWorld), 16384);
    audio.resize(audio.size() + 16000, 0.0f);  // a second of silence closes the segment
    audio.resize((audio.size() + 2047) / 2048 * 2048, 0.0f);
    liveSource_->append(audio);
    liveSource_->feedAll();
    env_->liveCapture->waitForSegmentWrites();
    ASSERT_TRUE(coretest::pumpUntil([&] { return env_->lastOutput.has_value() && settled(); }));
    EXPECT_EQ(segmentFiles(), 0u);
    EXPECT_NE(env_->liveLevels.get(), std::vector<float>(36, 0.02f));
}

}  // namespace live_listening_tests
