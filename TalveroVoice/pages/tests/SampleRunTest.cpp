// "--run-sample" on the real core: the fixture model set in the scratch
// cache, a sample recording it decodes among the resources, the start-up
// through the environment's operations, and the guide after the transcription.
#include "talvero/AppEnvironment.h"
#include "talvero/AudioFileMessages.h"
#include "talvero/AudioFiles.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/pages/EnvironmentOperations.h"
#include "talvero/pages/RootModel.h"
#include "talvero/pages/TranscribeModel.h"

#include "ShellFixture.h"

#include "FrameCode.h"
#include "platform/audio/WAVWriter.h"
#include "ombrisonic/asr/AsrModels.h"

#include <fstream>

namespace sample_run_tests {

namespace fs = std::filesystem;
namespace pages = talvero::pages;

// "hello world." in the v3 fixture vocabulary.
const std::vector<int> kHelloWorld{10, 11, 7883};

// Runs a start-up with the sample option against a real application environment kept in scratch
// folders. The constructor lays out the model files and builds the environment, a test places a
// sample file or leaves it out, and startUp then makes the root model and starts it. Work sent to
// the main context waits in the inherited queue, so results that depend on it appear only as a
// test drains that queue. The sample therefore has to be in place before startUp, and waiting
// conditions are written as predicates for drainUntil. The last fixture test drives the transcribe
// page directly and leaves start-up out.
class SampleRunTest : public shelltest::ShellTest {
protected:
    // The members below have their initial values before this body runs, so resources_ and timers_
    // are ready for use here. The cache, the resource folder and the default model are set before
    // the environment is made, so it finds them from its first moment.
    SampleRunTest() {
        const fs::path cache = ombrisonic::AsrModels::defaultCacheDirectory(ombrisonic::AsrModelVersion::v3);
        fs::create_directories(cache);
        // The cache folder already exists, so the recursive copy puts the fixture's contents
        // directly in it, not in a subfolder. Without an overwrite option the copy throws if a
        // file is already there.
        fs::copy(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), cache, fs::copy_options::recursive);
        fs::create_directories(resources_);
        settings_.defaultModelID.set("parakeet-v3");
        // Posting to the queue instead of running the work at once lets a test look at the state
        // between startUp and the first drain.
        context_ = std::make_shared<talvero::MainContext>(
            [this](std::function<void()> work) { queue_.post(std::move(work)); }, timers_);
        talvero::AppEnvironment::Services services;
        services.context = context_;
        // Built from an empty owner and a plain address, this pointer owns nothing and never
        // deletes the settings. The same form serves the permissions and the model store, so the
        // fixture's objects have to outlive the environment.
        services.settings = std::shared_ptr<talvero::SettingsStore>(std::shared_ptr<void>(), &settings_);
        services.permissions = std::shared_ptr<talvero::PermissionsCenter>(std::shared_ptr<void>(), &permissions_);
        services.modelStore = std::shared_ptr<talvero::ModelStore>(std::shared_ptr<void>(), &models());
        services.engine = std::make_shared<talvero::TranscriptionEngine>();
        services.resourceFolder = resources_;
        env_ = talvero::AppEnvironment::make(std::move(services));
    }
    // The first drain runs waiting work while the environment still exists, and the second runs
    // whatever its destruction posted. Both happen before the inherited queue and settings, which
    // the environment borrows, are destroyed.
    ~SampleRunTest() override {
        queue_.drain();
        env_.reset();
        queue_.drain();
    }

    // Builds frames for the three fixture tokens, so that the real decoder yields "hello world.",
    // and saves them under the sample's name. The writer picks its own file name, hence the
    // rename, which stays inside one folder. A failed assertion here ends only this helper, not
    // the calling test.
    void addSample() {
        const auto audio = asrtest::encodeFrames(asrtest::threeTokenFrames(kHelloWorld), 16384);
        const auto written = talvero::writeTemporaryAudioFile(audio, "sample", resources_);
        ASSERT_TRUE(written);
        fs::rename(*written, resources_ / "model-test.wav");
    }

    // Returns the root after startUp, with nothing drained yet. The caller owns it, and as a local
    // of the test body it is destroyed before the fixture resets the environment.
    std::unique_ptr<pages::RootModel> startUp() {
        pages::ShellOperations ops = pages::environmentOperations(env_);
        ops.bootstrap = nullptr;  // the one-time start-up has its own tests
        auto root = std::make_unique<pages::RootModel>(std::vector<std::string>{"talvero-voice", "--run-sample"},
                                                       notifications_, settings_, &permissions_, ops);
        root->startUp();
        return root;
    }

    fs::path resources_ = scratch_ / "resources";
    std::shared_ptr<talvero::ManualTimerScheduler> timers_ = std::make_shared<talvero::ManualTimerScheduler>();
    std::shared_ptr<talvero::MainContext> context_;
    std::shared_ptr<talvero::AppEnvironment> env_;
};

TEST_F(SampleRunTest, TheGuideOpensAfterTheSamplesTranscription) {
    addSample();
    const auto root = startUp();
    // The transcription is already under way when startUp returns, but its result needs the queue,
    // so the guide has to be still closed at this point.
    EXPECT_EQ(env_->state.get().kind, talvero::RecordingState::Kind::transcribing);
    EXPECT_FALSE(root->showOnboarding());
    ASSERT_TRUE(queue_.drainUntil([&] { return root->showOnboarding(); }));
    EXPECT_EQ(env_->state.get(), talvero::RecordingState::idle());
    EXPECT_EQ(env_->lastRaw.get(), "hello world.");
    EXPECT_EQ(env_->lastApplication.get(), std::optional<std::string>("Sample recording"));
    // The sample belongs to the resources and is needed for later runs, so transcribing it must
    // leave the file in place.
    EXPECT_TRUE(fs::exists(resources_ / "model-test.wav"));
}

TEST_F(SampleRunTest, WithoutTheSampleTheGuideOpensAtOnce) {
    const auto root = startUp();
    // No drain comes before this check: with no sample to wait for, the guide has to open within
    // startUp itself.
    EXPECT_TRUE(root->showOnboarding());
    EXPECT_EQ(env_->state.get(), talvero::RecordingState::idle());
    EXPECT_EQ(env_->lastRaw.get(), "");
}

TEST_F(SampleRunTest, AFailedSampleRunStillOpensTheGuide) {
    // Two thousand zero bytes carry no WAV header, so the file exists but cannot be decoded. The
    // temporary stream closes at the end of this statement, which puts the bytes on disk before
    // startUp looks for them.
    std::ofstream(resources_ / "model-test.wav", std::ios::binary) << std::string(2000, '\0');
    const auto root = startUp();
    ASSERT_TRUE(queue_.drainUntil([&] { return root->showOnboarding(); }));
    EXPECT_EQ(env_->state.get().kind, talvero::RecordingState::Kind::failed);
}

TEST_F(SampleRunTest, ACompletedGuideIsNotShownAfterTheSample) {
    addSample();
    settings_.hasCompletedOnboarding.set(true);
    const auto root = startUp();
    // Waiting for the guide would never end here, so the test waits for the run to leave
    // transcribing. The further drain lets work posted at the end of the run take effect; without
    // it the guide could still be about to open when the check passes.
    ASSERT_TRUE(queue_.drainUntil([&] { return env_->state.get().kind != talvero::RecordingState::Kind::transcribing; }));
    queue_.drain();
    EXPECT_FALSE(root->showOnboarding());
    EXPECT_EQ(env_->lastRaw.get(), "hello world.");
}

// What the user reads of a sample run ("Try sample", busy or not, with a
// sample of speech, of silence, of no sound, or of no audio) and of the model
// that made a transcript names them in the user's words: "the sample", the
// model's display name; never the sample's file name or a model's id.
TEST_F(SampleRunTest, WhatIsShownOfTheSampleAndTheModelNamesNoFileAndNoID) {
    // The last three fail at different stages: silence has samples but no speech, noSound is a WAV
    // file with no samples, and notAudio is plain text.
    enum class Sample { speech, silence, noSound, notAudio };
    struct Case {
        Sample sample;
        bool busy;
        std::optional<std::string> says;  // the page's banner, or the run's failure
        std::string model;                 // the output line's model
    };
    const Case cases[] = {
        {Sample::speech, false, std::nullopt, "Parakeet TDT v3"},
        {Sample::silence, false, "No speech detected in the sample.", "Parakeet TDT v3"},
        {Sample::noSound, false,
         "The sample holds no sound to transcribe: the recording in it is empty. Choose another file.", ""},
        {Sample::notAudio, false,
         "The sample is not audio Talvero Vurer can read. Choose a " + std::string(talvero::readableAudioFormats) +
             " file.",
         ""},
        {Sample::speech, true,
         "The sample was not transcribed: a dictation is under way. Import it again when it has finished.", ""},
    };
    // The silence case expects a message, so telling the user about missing speech is switched on
    // for all the cases.
    settings_.tellWhenNoSpeech.set(true);
    for (const Case& c : cases) {
        SCOPED_TRACE("sample " + std::to_string(static_cast<int>(c.sample)) + (c.busy ? ", busy" : ""));
        // Each pass starts without the previous sample. On the first pass there is nothing to
        // remove, which is not an error.
        fs::remove(resources_ / "model-test.wav");
        switch (c.sample) {
            case Sample::speech: addSample(); break;
            case Sample::silence: {
                const auto written = talvero::writeTemporaryAudioFile(std::vector<float>(32000, 0.0f), "sample",
                                                                      resources_);
                ASSERT_TRUE(written);
                fs::rename(*written, resources_ / "model-test.wav");
                break;
            }
            case Sample::noSound: {
                // Closing the writer without writing a sample leaves a WAV file with a header and
                // no audio.
                platform::audio::WAVWriter writer(resources_ / "model-test.wav", 16000, 1,
                                                  platform::audio::WAVSampleFormat::float32);
                writer.close();
                break;
            }
            case Sample::notAudio: std::ofstream(resources_ / "model-test.wav") << "a text, not a recording"; break;
        }
        // The output and its source outlive a pass in the environment, so they are cleared;
        // otherwise the empty sample could seem to have produced the silent one's output line.
        env_->lastOutput.reset();
        env_->lastApplication.set(std::nullopt);
        // Busy is only a state set by hand, with no transcription behind it, so draining the queue
        // will not end it.
        env_->state.set(c.busy ? talvero::RecordingState::transcribing() : talvero::RecordingState::idle());
        const pages::ShellOperations ops = pages::environmentOperations(env_);
        pages::TranscribeModel::Services services;
        services.transcribeSample = [ops] {
            if (const auto sample = ops.sampleRecordingURL()) ops.transcribeFile(*sample, nullptr);
        };
        pages::TranscribeModel model(env_, services);
        model.trySample();
        // The busy case must not wait for the state to change, since nothing would change it; its
        // refusal is read after the drain below.
        ASSERT_TRUE(queue_.drainUntil([&] { return env_->state.get().kind != talvero::RecordingState::Kind::transcribing || c.busy; }));
        queue_.drain();

        std::vector<std::string> shown;
        if (model.importError()) shown.push_back(*model.importError());
        if (const auto failure = model.failureMessage()) shown.push_back(*failure);
        if (const auto line = model.outputLine()) shown.push_back(line->first + " \u00B7 " + line->second);
        if (const auto source = env_->lastApplication.get()) shown.push_back(*source);
        // The banner takes precedence over the run's failure. For free speech both are empty,
        // which matches the case's nullopt.
        const auto said = model.importError() ? model.importError() : model.failureMessage();
        EXPECT_EQ(said, c.says);
        EXPECT_EQ(model.outputLine() ? model.outputLine()->first : std::string(), c.model);
        // Every text gathered above is searched, not only the expected message, so a file name or
        // id in the source or the output line is caught as well.
        for (const auto& text : shown) {
            EXPECT_EQ(text.find("model-test"), std::string::npos) << text;
            EXPECT_EQ(text.find(".wav"), std::string::npos) << text;
            for (const auto& row : talvero::ModelDescriptor::catalog()) {
                EXPECT_EQ(text.find(row.id), std::string::npos) << "the id " << row.id << " in: " << text;
            }
        }
        // Nothing else ends the state set by hand for the busy case, so it is put back before the
        // next pass or the teardown.
        env_->state.set(talvero::RecordingState::idle());
    }
}

// A transcript's model as the user reads it: the display name of every row;
// an id no row has is not shown as it is.
TEST(ModelShownName, IsTheRowsDisplayNameNeverTheID) {
    for (const auto& row : talvero::ModelDescriptor::catalog()) {
        EXPECT_EQ(talvero::ModelDescriptor::shownName(row.id), row.name) << row.id;
        // Without this, a row whose name merely repeated its id would satisfy the check above.
        EXPECT_NE(row.name, row.id);
    }
    // An id that no row has gets a fixed phrase, while an empty id, meaning no model to name,
    // gives an empty text.
    EXPECT_EQ(talvero::ModelDescriptor::shownName("whisper-gone-v0"), "Removed model");
    EXPECT_EQ(talvero::ModelDescriptor::shownName(""), "");
}

}  // namespace sample_run_tests
