// When the model is loaded and released: preload, idle unload, memory
// pressure, and the self-test on a sample recording.
#include "DictationFixture.h"

#include "platform/audio/WAVWriter.h"

namespace model_residency_tests {

using namespace dictationtest;
using talvero::AppEnvironment;
using talvero::ModelDescriptor;
using talvero::RecordingState;
using Kind = talvero::RecordingState::Kind;

// The loaded model shows in two places, the engine's loadedID and the store's activeModelID. The
// tests check both, since one can be set without the other.
class ModelResidencyTest : public DictationTest {
protected:
    const ModelDescriptor& v3() const { return *ModelDescriptor::find("parakeet-v3"); }
    // Loads directly into the engine and sets the store's id by hand, giving the state an unload
    // has to clear in both places.
    void loadV3() {
        engine_->loadModel(v3());
        modelStore_->activeModelID.set(v3().id);
    }
};

TEST_F(ModelResidencyTest, ThePreloadLoadsTheModelOnlyWhenIdleAndNotListening) {
    struct Case {
        RecordingState state;
        bool listening;
        bool loads;
    };
    // The case that loads comes last: nothing unloads between cases, so a model loaded earlier
    // would make the other two fail.
    for (const Case& c : {Case{RecordingState::failed("x"), false, false}, Case{RecordingState::idle(), true, false},
                          Case{RecordingState::idle(), false, true}}) {
        env_->state.set(c.state);
        env_->isLiveListening.set(c.listening);
        auto task = AppEnvironment::preloadAfterDelay(env_, v3());
        pending_.push_back(task);
        // The delay is 1200 ms, tested on both sides: unfinished at 1199, due one millisecond
        // later. It runs in full even in the cases that load nothing.
        timers_->advance(1199ms);
        EXPECT_FALSE(task.isDone());
        timers_->advance(1ms);
        finish(task);
        EXPECT_EQ(engine_->loadedID().has_value(), c.loads);
        EXPECT_EQ(modelStore_->activeModelID.get().has_value(), c.loads);
    }
}

TEST_F(ModelResidencyTest, TheIdleUnloadRunsAfterItsDelayAndNotOnceANewRecordingCancelledIt) {
    settings_->unloadModelWhenIdle.set(true);
    settings_->idleUnloadMinutes.set(0);  // counts as one minute
    loadV3();
    env_->scheduleIdleUnload();
    speak(kHelloWorld);
    startByShortcut();  // cancels it
    env_->cancelDictation();
    // A full delay passes with the model still loaded, so the old countdown is gone and the
    // cancelled dictation has not started another.
    timers_->advance(60s);
    // Gives work that became due a chance to run; without it, a wrongly fired unload could go
    // unnoticed.
    coretest::pump();
    EXPECT_EQ(engine_->loadedID(), std::optional<std::string>("parakeet-v3"));

    env_->scheduleIdleUnload();
    // One minute, split to test the boundary: still loaded at 59 s, unloaded from 60 s on.
    timers_->advance(59s);
    EXPECT_TRUE(engine_->loadedID());
    timers_->advance(1s);
    // The unload completes through the event loop after the timer fires, so the test pumps until
    // the id clears.
    ASSERT_TRUE(coretest::pumpUntil([&] { return !modelStore_->activeModelID.get(); }));
    EXPECT_FALSE(engine_->loadedID());

    settings_->unloadModelWhenIdle.set(false);
    // The stage before unloaded the model, so it is loaded again to show that with the setting off
    // even an hour changes nothing.
    loadV3();
    env_->scheduleIdleUnload();
    timers_->advance(3600s);
    coretest::pump();
    EXPECT_TRUE(engine_->loadedID());
}

TEST_F(ModelResidencyTest, MemoryPressureDuringARunUnloadsWhenTheRunEnds) {
    speak(kHelloWorld);
    startByShortcut();
    const auto run = recordAndStop(1.0);
    // The run is still transcribing and needs the model, so the request is only noted and carried
    // out when the run ends.
    env_->handleMemoryPressure();
    EXPECT_TRUE(env_->pendingMemoryUnload);
    finish(run);
    ASSERT_TRUE(coretest::pumpUntil([&] { return !modelStore_->activeModelID.get(); }));
    EXPECT_FALSE(engine_->loadedID());
    EXPECT_FALSE(env_->pendingMemoryUnload);
    // The run still delivered its text: pressure postpones the unload and does not cost the
    // dictation.
    EXPECT_EQ(insertions_.size(), 1u);
}

// With no model there is nothing to release, so no request may be left over that would unload a
// model loaded later.
TEST_F(ModelResidencyTest, MemoryPressureWhileIdleWithoutAModelChangesNothing) {
    env_->handleMemoryPressure();
    EXPECT_FALSE(env_->pendingMemoryUnload);
    loadV3();
    env_->isLiveListening.set(true);
    env_->handleMemoryPressure();
    EXPECT_TRUE(env_->pendingMemoryUnload);  // waits for live listening to stop
}

TEST_F(ModelResidencyTest, TheSelfTestTranscribesTheSampleExactly) {
    const fs::path resources = scratch_ / "resources";
    fs::create_directories(resources / "Samples");
    auto audio = asrtest::encodeFrames(asrtest::threeTokenFrames(kHelloWorld), 16000);
    // Float samples keep the encoded frames from being rounded to integer steps, as the expected
    // text depends on them.
    platform::audio::WAVWriter writer(resources / "Samples" / "model-test.wav", 16000, 1,
                                      platform::audio::WAVSampleFormat::float32);
    writer.write(audio.data(), audio.size());
    writer.close();
    auto withSample = services();
    withSample.resourceFolder = resources;
    // The old environment goes first; otherwise the new one would be built while it still exists.
    env_.reset();
    env_ = AppEnvironment::make(std::move(withSample));

    std::vector<std::string> progress;
    auto watch = env_->testProgress.observe([&](const std::optional<std::string>& text) {
        // The progress is cleared at the end of the test; skipping empty values keeps the last
        // real text at the back of the list.
        if (text) progress.push_back(*text);
    });
    auto test = env_->runModelSelfTest(v3());
    pending_.push_back(test);
    finish(test);
    EXPECT_EQ(env_->testResult.get(), std::optional<std::string>("hello world."));
    EXPECT_EQ(env_->testProgress.get(), std::nullopt);
    EXPECT_EQ(modelStore_->activeModelID.get(), std::optional<std::string>("parakeet-v3"));
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), "Loading Parakeet TDT v3");
    EXPECT_EQ(progress.back(), "Transcribing the sample");
}

TEST_F(ModelResidencyTest, TheSelfTestReportsAMissingSampleAndKeepsTheModel) {
    auto without = services();
    without.resourceFolder = scratch_ / "empty";
    env_.reset();
    env_ = AppEnvironment::make(std::move(without));
    auto test = env_->runModelSelfTest(v3());
    pending_.push_back(test);
    finish(test);
    EXPECT_EQ(env_->testResult.get(), std::optional<std::string>("The bundled test recording is missing."));
    // The model was loaded before the missing sample ended the test, so the engine keeps it while
    // the store's active id stays unset.
    EXPECT_EQ(engine_->loadedID(), std::optional<std::string>("parakeet-v3"));
    EXPECT_EQ(modelStore_->activeModelID.get(), std::nullopt);

    // A copy without a version stands for a model that cannot run: the task comes back already
    // done and the earlier result is left alone.
    ModelDescriptor planned = v3();
    planned.version.reset();
    env_->testResult.set(std::string("before"));
    auto nothing = env_->runModelSelfTest(planned);
    EXPECT_TRUE(nothing.isDone());
    EXPECT_EQ(env_->testResult.get(), std::optional<std::string>("before"));

    // This model has a version but is not installed, so the load fails and its message is shown
    // after "Test failed: ".
    auto failing = env_->runModelSelfTest(*ModelDescriptor::find("parakeet-v2"));
    pending_.push_back(failing);
    finish(failing);
    EXPECT_EQ(env_->testResult.get(),
              std::optional<std::string>("Test failed: Parakeet TDT v2 is not installed yet. Open Models to install it first."));
}

TEST_F(ModelResidencyTest, ProgressShowsWholePercents) {
    EXPECT_EQ(AppEnvironment::progressText("Loading from disk", 1.0), "Loading from disk · 100%");
    // Percentages are cut, not rounded: 99.9 shows as 99 and 45.6 as 45, so 100% does not appear
    // early.
    EXPECT_EQ(AppEnvironment::progressText("Loading from disk", 0.999), "Loading from disk · 99%");
    EXPECT_EQ(AppEnvironment::progressText("Checking model files", 0.456), "Checking model files · 45%");
}

}  // namespace model_residency_tests
