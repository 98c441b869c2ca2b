#include "talvero/KeyCombo.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/pages/OnboardingModel.h"

#include "ShellFixture.h"

#include "ombrisonic/asr/AsrModels.h"

#include <stdexcept>

namespace onboarding_model_tests {

namespace pages = talvero::pages;
using Mic = talvero::PermissionsCenter::MicrophoneState;
using platform::audio::CaptureAccess;
using Haptic = platform::haptics::HapticPattern;

class OnboardingModelTest : public shelltest::ShellTest {
protected:
    std::unique_ptr<pages::OnboardingModel> guide() {
        return std::make_unique<pages::OnboardingModel>(settings_, permissions_, models(), log_.operations(),
                                                        [this] { ++finished_; });
    }
    // The default model as the store records it.
    void engineIs(const talvero::ModelInstallState& state) { models().states.set({{"parakeet-v3", state}}); }
    int finished_ = 0;
};

TEST_F(OnboardingModelTest, StepsTitlesBackAndPrimaryTitles) {
    auto g = guide();
    engineIs(talvero::ModelInstallState::installed());
    trusted_ = true;
    permissions_.refreshStatuses();  // granted
    const struct {
        const char* title;
        const char* primary;
        bool back;
    } rows[] = {{"Vurer, everywhere.", "Get started", false},
                {"Let Talvero hear you.", "Continue", true},
                {"Choose your trigger.", "Continue", true},
                {"Install the local engine.", "Continue", true},
                {"You\u2019re ready.", "Start dictating", true}};
    for (int step = 0; step < 5; ++step) {
        EXPECT_EQ(g->step(), step);
        EXPECT_EQ(g->stepText().title, rows[step].title);
        EXPECT_EQ(g->primaryButtonTitle(), rows[step].primary);
        EXPECT_EQ(g->showsBack(), rows[step].back);
        if (step < 4) g->primaryButtonAction();
    }
    EXPECT_EQ(g->chips().size(), 3u);
    EXPECT_EQ(g->stepText().subtitle,
              "Press Right Ctrl in any app and start talking. Press again or release to paste. Esc cancels.");
    g->goBack();
    EXPECT_EQ(g->step(), 3);
    EXPECT_EQ(finished_, 0);
    EXPECT_FALSE(settings_.hasCompletedOnboarding.get());
}

TEST_F(OnboardingModelTest, SkipStoresCompletionWithoutAskingAnything) {
    auto g = guide();
    const int queriesBefore = accessQueries_;
    g->finish();
    EXPECT_TRUE(settings_.hasCompletedOnboarding.get());
    EXPECT_EQ(finished_, 1);
    EXPECT_EQ(accessQueries_, queriesBefore);
    EXPECT_TRUE(log_.calls.empty());
}

TEST_F(OnboardingModelTest, LastPrimaryFinishes) {
    auto g = guide();
    for (int i = 0; i < 4; ++i) g->advance();
    g->primaryButtonAction();
    EXPECT_TRUE(settings_.hasCompletedOnboarding.get());
    EXPECT_EQ(finished_, 1);
}

TEST_F(OnboardingModelTest, MicrophoneUndeterminedThenGrantedAdvances) {
    access_ = CaptureAccess::noServer;
    auto g = guide();
    g->shown();
    g->advance();
    EXPECT_EQ(g->microphone(), Mic::notDetermined);
    EXPECT_EQ(g->primaryButtonTitle(), "Check microphone");
    EXPECT_EQ(g->microphoneDetail(), "No sound server is running: start PipeWire or PulseAudio.");
    access_ = CaptureAccess::granted;  // the answer to the check
    g->primaryButtonAction();
    EXPECT_EQ(g->step(), 2);
    EXPECT_TRUE(g->requestedMicrophone());
}

// No permission exists to be granted here: the primary button checks the
// sound server again, however often it refused; the sound settings (where the
// microphone is chosen and turned on) open from their own button.
TEST_F(OnboardingModelTest, ARefusedMicrophoneIsCheckedAgainAndTheSoundSettingsOpenApart) {
    access_ = CaptureAccess::denied;
    auto g = guide();
    g->shown();
    g->advance();
    for (int attempt = 0; attempt < 3; ++attempt) {
        g->primaryButtonAction();
        EXPECT_EQ(g->step(), 1);
        EXPECT_EQ(g->primaryButtonTitle(), "Check microphone");
        EXPECT_EQ(g->microphoneDetail(), "The sound server refused this application's connection.");
    }
    EXPECT_TRUE(settingsOpened_.empty());
    ASSERT_TRUE(g->canOpenSoundSettings());
    g->openSoundSettings();
    EXPECT_EQ(settingsOpened_, std::vector<std::string>{"sound"});
    access_ = CaptureAccess::granted;  // set up in the sound settings: the check finds it and goes on
    g->primaryButtonAction();
    EXPECT_EQ(g->step(), 2);
}

TEST_F(OnboardingModelTest, TheMicrophoneHintSaysHowItIsChosenHereAndNamesNoPermissionToGrant) {
    auto g = guide();
    const std::string hint = g->microphoneHint();
    EXPECT_NE(hint.find("No permission is needed"), std::string::npos) << hint;
    EXPECT_NE(hint.find("sound settings"), std::string::npos) << hint;
    EXPECT_EQ(hint.find("pavucontrol"), std::string::npos) << hint;

    // A desktop without a sound settings program: no button, and the hint says what to install.
    talvero::PermissionsCenter bare{talvero::PermissionsCenter::Services{
        [] { return talvero::PermissionsCenter::CaptureAnswer(CaptureAccess::granted); }, {}, {}, {}, {}}};
    pages::OnboardingModel plain(settings_, bare, models(), log_.operations(), [] {});
    EXPECT_FALSE(plain.canOpenSoundSettings());
    EXPECT_NE(plain.microphoneHint().find("Install pavucontrol"), std::string::npos);
}

// The engine card names the model's languages as the Models page does.
TEST_F(OnboardingModelTest, TheEngineCardNamesTheModelsLanguages) {
    const struct {
        const char* id;
        const char* languages;
    } rows[] = {{"parakeet-v3", "25 European languages, including German and English"}, {"parakeet-v2", "English only"}};
    for (const auto& row : rows) {
        settings_.defaultModelID.set(row.id);
        auto g = guide();
        ASSERT_NE(g->engine(), nullptr);
        EXPECT_EQ(g->engine()->languages, row.languages);
        const std::string detail = g->engineDetail();
        EXPECT_NE(detail.find(std::string(" \u00B7 ") + row.languages + " \u00B7 local"), std::string::npos) << detail;
    }
}

TEST_F(OnboardingModelTest, TriggerCardWritesAtOnceAndUseFnReRegisters) {
    auto g = guide();
    g->setHoldToTalk(true);
    EXPECT_TRUE(settings_.pushToTalk.get());
    EXPECT_EQ(g->activationCaption(), "Press and hold, release to finish");
    g->setHoldToTalk(false);
    EXPECT_EQ(g->activationCaption(), "Press once to start, again to stop");
    EXPECT_EQ(log_.haptics, std::vector<Haptic>(2, Haptic::alignment));

    talvero::KeyCombo other{49, talvero::kCarbonOption, "\u2325 Space", false, false};
    g->setDictationCombo(other);
    engineIs(talvero::ModelInstallState::installed());
    for (int i = 0; i < 4; ++i) g->advance();
    EXPECT_EQ(g->stepText().subtitle.rfind("Press Alt+Space in any app", 0), 0u);  // stored as older versions wrote it

    trusted_ = false;
    g->useFnKey();
    ASSERT_EQ(settings_.shortcuts.get().count("dictation"), 1u);
    const auto& stored = settings_.shortcuts.get().at("dictation");
    EXPECT_EQ(stored.keyCode, 63u);
    EXPECT_EQ(stored.carbonModifiers, 0x800000u);
    EXPECT_EQ(stored.display, "Right Ctrl");
    EXPECT_TRUE(stored.usesFunction && stored.modifierOnly);
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"registerHotkeys", "requestKeyTrust"}));
    EXPECT_EQ(log_.haptics, std::vector<Haptic>(3, Haptic::alignment));

    trusted_ = true;
    permissions_.refreshStatuses();
    log_.calls.clear();
    g->useFnKey();
    EXPECT_EQ(log_.calls, std::vector<std::string>{"registerHotkeys"});
}

TEST_F(OnboardingModelTest, EngineCardThroughProgressFailureAndInstall) {
    std::atomic<int> attempts{0};
    download_ = [&](ombrisonic::AsrModelVersion version, const ombrisonic::ProgressHandler& progress, std::stop_token) {
        progress({0.5, {ombrisonic::DownloadPhase::Downloading{1, 5}}});
        if (attempts.fetch_add(1) == 0) throw std::runtime_error("The model host could not be reached.");
        // Installed: the files the store looks for.
        const auto folder = ombrisonic::AsrModels::defaultCacheDirectory(version);
        std::filesystem::create_directories(folder.parent_path());
        std::filesystem::copy(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), folder,
                              std::filesystem::copy_options::recursive);
    };
    settings_.defaultModelID.set("parakeet-v3");
    auto g = guide();
    ASSERT_NE(g->engine(), nullptr);
    EXPECT_EQ(g->engine()->id, "parakeet-v3");
    EXPECT_FALSE(g->engineState().isDownloading());
    g->installEngine();
    EXPECT_TRUE(g->engineState().isDownloading());
    ASSERT_TRUE(queue_.drainUntil([&] {
        return std::holds_alternative<talvero::ModelInstallState::Failed>(g->engineState().value);
    }));
    g->installEngine();  // Retry
    ASSERT_TRUE(queue_.drainUntil([&] { return g->engineState().isInstalled(); }));
    EXPECT_EQ(attempts.load(), 2);
}

// The last step never says "You're ready." while dictation has no model:
// it says what is still needed, whatever the installation is doing.
TEST_F(OnboardingModelTest, TheLastStepSaysWhatIsStillNeededUntilAModelIsInstalled) {
    using State = talvero::ModelInstallState;
    trusted_ = true;
    permissions_.refreshStatuses();
    const std::string then = " Then press Right Ctrl in any app and start talking.";
    const struct {
        State state;
        std::string title;
        std::string subtitle;
    } rows[] = {
        {State::notInstalled(), "Almost ready.",
         "Dictation needs a speech model: install Parakeet TDT v3 on the Models page." + then},
        {State::downloading(0.427, "Downloading model"), "Almost ready.",
         "Parakeet TDT v3 is still installing (42%). Dictation works once it is done." + then},
        {State::failed("There is not enough free space on this computer for the model. Free up some disk space, "
                       "then press Retry."),
         "Almost ready.",
         "Parakeet TDT v3 did not install. There is not enough free space on this computer for the model. Free up "
         "some disk space, then press Retry." +
             then},
        {State::partial(0.43), "Almost ready.",
         "The download of Parakeet TDT v3 stopped at 43%. Press Resume on the Models page to finish it." + then},
        {State::installed(), "You\u2019re ready.",
         "Press Right Ctrl in any app and start talking. Press again or release to paste. Esc cancels."},
    };
    auto g = guide();
    for (int i = 0; i < 4; ++i) g->advance();
    for (const auto& row : rows) {
        engineIs(row.state);
        SCOPED_TRACE(row.subtitle);
        EXPECT_EQ(g->stepText().title, row.title);
        EXPECT_EQ(g->stepText().subtitle, row.subtitle);
        EXPECT_EQ(g->stepText().successTint, row.state.isInstalled());
        EXPECT_EQ(g->engineReadiness().ready, row.state.isInstalled());
    }
}

}  // namespace onboarding_model_tests
