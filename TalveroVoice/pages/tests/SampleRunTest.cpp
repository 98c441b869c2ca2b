// "--run-sample" on the real core: the fixture model set in the scratch
// cache, a sample recording it decodes among the resources, the start-up
// through the environment's operations, and the guide after the transcription.
#include "talvero/AppEnvironment.h"
#include "talvero/AudioFiles.h"
#include "talvero/pages/EnvironmentOperations.h"
#include "talvero/pages/RootModel.h"

#include "ShellFixture.h"

#include "FrameCode.h"
#include "ombrisonic/asr/AsrModels.h"

#include <fstream>

namespace sample_run_tests {

namespace fs = std::filesystem;
namespace pages = talvero::pages;

// "hello world." in the v3 fixture vocabulary.
const std::vector<int> kHelloWorld{10, 11, 7883};

class SampleRunTest : public shelltest::ShellTest {
protected:
    SampleRunTest() {
        const fs::path cache = ombrisonic::AsrModels::defaultCacheDirectory(ombrisonic::AsrModelVersion::v3);
        fs::create_directories(cache);
        fs::copy(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), cache, fs::copy_options::recursive);
        fs::create_directories(resources_);
        settings_.defaultModelID.set("parakeet-v3");
        context_ = std::make_shared<talvero::MainContext>(
            [this](std::function<void()> work) { queue_.post(std::move(work)); }, timers_);
        talvero::AppEnvironment::Services services;
        services.context = context_;
        services.settings = std::shared_ptr<talvero::SettingsStore>(std::shared_ptr<void>(), &settings_);
        services.permissions = std::shared_ptr<talvero::PermissionsCenter>(std::shared_ptr<void>(), &permissions_);
        services.modelStore = std::shared_ptr<talvero::ModelStore>(std::shared_ptr<void>(), &models());
        services.engine = std::make_shared<talvero::TranscriptionEngine>();
        services.resourceFolder = resources_;
        env_ = talvero::AppEnvironment::make(std::move(services));
    }
    ~SampleRunTest() override {
        queue_.drain();
        env_.reset();
        queue_.drain();
    }

    void addSample() {
        const auto audio = asrtest::encodeFrames(asrtest::threeTokenFrames(kHelloWorld), 16384);
        const auto written = talvero::writeTemporaryAudioFile(audio, "sample", resources_);
        ASSERT_TRUE(written);
        fs::rename(*written, resources_ / "model-test.wav");
    }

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
    EXPECT_EQ(env_->state.get().kind, talvero::RecordingState::Kind::transcribing);
    EXPECT_FALSE(root->showOnboarding());
    ASSERT_TRUE(queue_.drainUntil([&] { return root->showOnboarding(); }));
    EXPECT_EQ(env_->state.get(), talvero::RecordingState::idle());
    EXPECT_EQ(env_->lastRaw.get(), "hello world.");
    EXPECT_EQ(env_->lastApplication.get(), std::optional<std::string>("model-test.wav"));
    EXPECT_TRUE(fs::exists(resources_ / "model-test.wav"));
}

TEST_F(SampleRunTest, WithoutTheSampleTheGuideOpensAtOnce) {
    const auto root = startUp();
    EXPECT_TRUE(root->showOnboarding());
    EXPECT_EQ(env_->state.get(), talvero::RecordingState::idle());
    EXPECT_EQ(env_->lastRaw.get(), "");
}

TEST_F(SampleRunTest, AFailedSampleRunStillOpensTheGuide) {
    std::ofstream(resources_ / "model-test.wav", std::ios::binary) << std::string(2000, '\0');
    const auto root = startUp();
    ASSERT_TRUE(queue_.drainUntil([&] { return root->showOnboarding(); }));
    EXPECT_EQ(env_->state.get().kind, talvero::RecordingState::Kind::failed);
}

TEST_F(SampleRunTest, ACompletedGuideIsNotShownAfterTheSample) {
    addSample();
    settings_.hasCompletedOnboarding.set(true);
    const auto root = startUp();
    ASSERT_TRUE(queue_.drainUntil([&] { return env_->state.get().kind != talvero::RecordingState::Kind::transcribing; }));
    queue_.drain();
    EXPECT_FALSE(root->showOnboarding());
    EXPECT_EQ(env_->lastRaw.get(), "hello world.");
}

}  // namespace sample_run_tests
