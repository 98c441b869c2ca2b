/*
 * Drives the onboarding guide's model through its five steps, numbered 0 to 4 (welcome,
 * microphone, trigger, engine, ready), and reads back its texts and effects. A test sets what the
 * fixture will answer (access_, trusted_, the model states, settings_), calls the model, then
 * compares the step, the wording and what settings_ and log_ recorded. A new value in access_
 * reaches the texts through a check, made by shown(), by the primary button on the microphone step
 * or by permissions_.refreshStatuses(). Four advance() calls from a fresh guide reach the last
 * step, where the primary button finishes.
 */
#include "talvero/KeyCombo.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/pages/OnboardingModel.h"

#include "ShellFixture.h"

#include "ombrisonic/asr/AsrModels.h"

#include <chrono>
#include <memory>
#include <stdexcept>

namespace onboarding_model_tests {

namespace pages = talvero::pages;
using Mic = talvero::PermissionsCenter::MicrophoneState;
using platform::audio::CaptureAccess;
using Haptic = platform::haptics::HapticPattern;

// GoogleTest builds a new fixture object for each TEST_F, so settings, logs and counters changed
// by one test do not reach the next.
class OnboardingModelTest : public shelltest::ShellTest {
protected:
    // Builds a new guide at step 0 over the fixture's shared settings, permissions and models, so
    // a test can create several in turn. The finish callback captures this, so the guide must not
    // outlive the fixture; a local variable in the test body meets that.
    std::unique_ptr<pages::OnboardingModel> guide() {
        return std::make_unique<pages::OnboardingModel>(settings_, permissions_, models(), log_.operations(),
                                                        [this] { ++finished_; });
    }
    // The default model as the store records it.
    void engineIs(const talvero::ModelInstallState& state) { models().states.set({{"parakeet-v3", state}}); }
    // Counts runs of the finish callback, so a test can tell one finish from none or from two.
    int finished_ = 0;
};

TEST_F(OnboardingModelTest, StepsTitlesBackAndPrimaryTitles) {
    auto g = guide();
    engineIs(talvero::ModelInstallState::installed());
    // With the microphone granted and the engine installed, no step has anything left to ask for,
    // so steps 1 to 3 all read "Continue". Otherwise the microphone step would read "Check
    // microphone".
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
        // The press is left out on step 4, because there it would finish the guide and break the
        // two checks at the end that nothing was finished or stored.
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
    // Taken after guide(), so queries made while the guide is built do not count; finish() itself
    // must add none.
    const int queriesBefore = accessQueries_;
    g->finish();
    EXPECT_TRUE(settings_.hasCompletedOnboarding.get());
    EXPECT_EQ(finished_, 1);
    EXPECT_EQ(accessQueries_, queriesBefore);
    // An empty log also means that skipping neither registered hotkeys nor requested key trust,
    // the two calls that choosing the trigger key can leave there.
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
    // Set before shown(), so the first answer the guide gets is already this one. A missing server
    // counts as "not determined", not as a refusal.
    access_ = CaptureAccess::noServer;
    auto g = guide();
    g->shown();
    g->advance();
    EXPECT_EQ(g->microphone(), Mic::notDetermined);
    EXPECT_EQ(g->primaryButtonTitle(), "Check microphone");
    EXPECT_EQ(g->microphoneDetail(), "No sound server is running.");
    EXPECT_FALSE(g->offersSoundSettings());  // nothing to set while no server answers
    access_ = CaptureAccess::granted;  // the answer to the check
    // No refreshStatuses() comes before this press: the button has to query the server itself and,
    // on a good answer, move from step 1 to 2 in the same press.
    g->primaryButtonAction();
    EXPECT_EQ(g->step(), 2);
    EXPECT_TRUE(g->requestedMicrophone());
}

// A server with nothing to record from is no microphone: the step says so,
// offers the sound settings to turn one on, and goes on once one is there.
TEST_F(OnboardingModelTest, AServerWithoutAnInputIsNoMicrophone) {
    access_ = CaptureAccess::noInput;
    auto g = guide();
    g->shown();
    g->advance();
    EXPECT_EQ(g->microphone(), Mic::noInput);
    EXPECT_EQ(g->primaryButtonTitle(), "Check microphone");
    EXPECT_EQ(g->microphoneDetail(), "No microphone is connected.");
    // Unlike with no server at all, something answers here, so the sound settings can help and are
    // offered.
    EXPECT_TRUE(g->offersSoundSettings());
    g->primaryButtonAction();
    EXPECT_EQ(g->step(), 1);
    // After a press the detail changes form: the time of the check comes first and the reason
    // follows in lower case. No fixed clock is set in this test, so just the part after the time
    // is matched.
    EXPECT_NE(g->microphoneDetail().find(": no microphone is connected."), std::string::npos) << g->microphoneDetail();
    access_ = CaptureAccess::granted;  // plugged in
    g->primaryButtonAction();
    EXPECT_EQ(g->step(), 2);
}

// No permission exists to be granted here: the primary button asks the
// sound server again, however often it refused, and each check says what it
// found and when, so a check that finds the same answer still shows; the sound
// settings (where the microphone is chosen and turned on) are offered once the
// server answers.
TEST_F(OnboardingModelTest, ARefusedMicrophoneIsCheckedAgainAndEachCheckSaysWhenItRan) {
    access_ = CaptureAccess::denied;
    auto g = guide();
    // The clock is shared with the lambda given to the guide, so moving *clock later changes the
    // time the guide reads. It starts at 14:02:00 UTC, which en_US writes as 2:02:00 PM.
    auto clock = std::make_shared<pages::TimePoint>(std::chrono::sys_days(std::chrono::March / 31 / 2026) +
                                                    std::chrono::hours(14) + std::chrono::minutes(2));
    g->setDateEnvironment({"en_US", "UTC", [clock] { return *clock; }});
    g->shown();
    g->advance();
    // Before any press the detail is a plain sentence with no time; the "Checked at" form belongs
    // to checks the user asked for.
    EXPECT_EQ(g->microphoneDetail(), "The sound server refused this application\u2019s connection.");
    EXPECT_FALSE(g->offersSoundSettings());
    for (const char* when : {"2:02:00\u202FPM", "2:02:07\u202FPM"}) {
        g->primaryButtonAction();
        EXPECT_EQ(g->step(), 1);
        EXPECT_EQ(g->primaryButtonTitle(), "Check microphone");
        EXPECT_EQ(g->microphoneDetail(),
                  std::string("Checked at ") + when + ": the sound server refused the connection.");
        *clock += std::chrono::seconds(7);
    }
    // A refused check must not open the settings by itself; that is left to openSoundSettings().
    EXPECT_TRUE(settingsOpened_.empty());
    access_ = CaptureAccess::granted;  // set up meanwhile: the check finds it and goes on
    g->primaryButtonAction();
    EXPECT_EQ(g->step(), 2);
    g->goBack();
    // Back on step 1 after a good check, the plain granted sentence has replaced the "Checked at"
    // line.
    EXPECT_EQ(g->microphoneDetail(), "Talvero Vurer can hear you.");
    ASSERT_TRUE(g->offersSoundSettings());
    g->openSoundSettings();
    EXPECT_EQ(settingsOpened_, std::vector<std::string>{"sound"});
}

// Every answer of the sound server, with and without a sound settings
// program: the hint says how the microphone is chosen here or what to do, and
// the sound settings are offered only where they exist and the server answers.
TEST_F(OnboardingModelTest, TheMicrophoneHintSaysHowItIsChosenHereOrWhatToDo) {
    // One server answer with or without a settings program. The strings in says are fragments that
    // must each occur in the hint, so the wording around them may change freely.
    struct Row {
        CaptureAccess access;
        bool soundSettings;
        std::vector<std::string> says;
        bool offered;
    };
    // Four answers times two settings cases. For noServer and denied both rows expect the same
    // words, as a settings program would not help there; for granted and noInput the advice
    // changes with it.
    const Row rows[] = {
        {CaptureAccess::granted, true, {"default input", "Settings \u203A Quick start", "sound settings"}, true},
        {CaptureAccess::granted, false, {"default input", "Settings \u203A Quick start", "no sound settings program",
                                         "pavucontrol"}, false},
        {CaptureAccess::noServer, true,
         {"Start PipeWire or PulseAudio", "finds it by itself", "Settings \u203A Quick start"}, false},
        {CaptureAccess::noServer, false,
         {"Start PipeWire or PulseAudio", "finds it by itself", "Settings \u203A Quick start"}, false},
        {CaptureAccess::noInput, true, {"no input to record from", "Plug in a microphone", "in the sound settings"},
         true},
        {CaptureAccess::noInput, false, {"no input to record from", "Plug in a microphone", "\u201Cwpctl\u201D"},
         false},
        {CaptureAccess::denied, true, {"user logged in to the desktop", "check again"}, false},
        {CaptureAccess::denied, false, {"user logged in to the desktop", "check again"}, false},
    };
    for (const Row& row : rows) {
        // Just the capture query is filled in; the other services stay empty functions.
        // openSoundSettings is then set for the rows that have a program, and its presence is what
        // canOpenSoundSettings() must report.
        talvero::PermissionsCenter::Services services{
            [access = row.access] { return talvero::PermissionsCenter::CaptureAnswer(access); }, {}, {}, {}, {}};
        if (row.soundSettings) services.openSoundSettings = [] {};
        talvero::PermissionsCenter permissions{services};
        // Built by hand because guide() would bind the fixture's permissions_ instead of this
        // row's. Declared after permissions, g is destroyed before it.
        pages::OnboardingModel g(settings_, permissions, models(), log_.operations(), [] {});
        g.shown();
        const std::string hint = g.microphoneHint();
        SCOPED_TRACE(hint);
        for (const auto& words : row.says) EXPECT_NE(hint.find(words), std::string::npos) << words;
        EXPECT_EQ(hint.find("permission"), std::string::npos);
        EXPECT_EQ(g.canOpenSoundSettings(), row.soundSettings);
        // Being able to open the settings is not enough: for noServer with a program,
        // canOpenSoundSettings() is true while this is false.
        EXPECT_EQ(g.offersSoundSettings(), row.offered);
    }
}

// The engine card names the model's languages as the Models page does.
TEST_F(OnboardingModelTest, TheEngineCardNamesTheModelsLanguages) {
    const struct {
        const char* id;
        const char* languages;
    } rows[] = {{"parakeet-v3", "25 European languages, including German and English"}, {"parakeet-v2", "English only"}};
    for (const auto& row : rows) {
        // Set before guide(), so the new guide's engine card is for this row's model.
        settings_.defaultModelID.set(row.id);
        auto g = guide();
        ASSERT_NE(g->engine(), nullptr);
        EXPECT_EQ(g->engine()->languages, row.languages);
        const std::string detail = g->engineDetail();
        // The separators on both sides make sure the languages stand as a field of their own, as
        // in " · English only · local", and not as part of longer text.
        EXPECT_NE(detail.find(std::string(" \u00B7 ") + row.languages + " \u00B7 local"), std::string::npos) << detail;
    }
}

TEST_F(OnboardingModelTest, TriggerCardWritesAtOnceAndUseFnReRegisters) {
    auto g = guide();
    g->shown();
    g->setHoldToTalk(true);
    EXPECT_TRUE(settings_.pushToTalk.get());
    EXPECT_EQ(g->activationCaption(), "Press and hold, release to finish");
    g->setHoldToTalk(false);
    EXPECT_EQ(g->activationCaption(), "Press once to start, again to stop");
    // One haptic for each setHoldToTalk() call, whether it turns the setting on or off.
    EXPECT_EQ(log_.haptics, std::vector<Haptic>(2, Haptic::alignment));

    // The display text holds the Option sign, yet the last step must read "Alt+Space", so the
    // subtitle cannot be a plain copy of what is stored.
    talvero::KeyCombo other{49, talvero::kCarbonOption, "\u2325 Space", false, false};
    g->setDictationCombo(other);
    // Without an installed model the subtitle would open with what is still needed, and the check
    // for "Press Alt+Space" at its start would fail.
    engineIs(talvero::ModelInstallState::installed());
    for (int i = 0; i < 4; ++i) g->advance();
    // rfind with position 0 looks at the start and nowhere else, so a result of 0 means "begins
    // with".
    EXPECT_EQ(g->stepText().subtitle.rfind("Press Alt+Space in any app", 0), 0u);  // stored as older versions wrote it

    trusted_ = false;
    g->useFnKey();
    ASSERT_EQ(settings_.shortcuts.get().count("dictation"), 1u);
    const auto& stored = settings_.shortcuts.get().at("dictation");
    EXPECT_EQ(stored.keyCode, 63u);
    EXPECT_EQ(stored.carbonModifiers, 0x800000u);
    EXPECT_EQ(stored.display, "Right Ctrl");
    EXPECT_TRUE(stored.usesFunction && stored.modifierOnly);
    // The list covers the whole test so far: one registration, followed by a trust request because
    // trust is missing.
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"registerHotkeys", "requestKeyTrust"}));
    EXPECT_EQ(log_.haptics, std::vector<Haptic>(3, Haptic::alignment));

    trusted_ = true;
    permissions_.refreshStatuses();
    // Cleared so that the second useFnKey() is judged alone: with trust in place it registers the
    // hotkeys again but requests nothing.
    log_.calls.clear();
    g->useFnKey();
    EXPECT_EQ(log_.calls, std::vector<std::string>{"registerHotkeys"});
}

TEST_F(OnboardingModelTest, EngineCardThroughProgressFailureAndInstall) {
    // Atomic so that the count stays valid if the download runs on another thread than the test.
    std::atomic<int> attempts{0};
    download_ = [&](ombrisonic::AsrModelVersion version, const ombrisonic::ProgressHandler& progress, std::stop_token) {
        progress({0.5, {ombrisonic::DownloadPhase::Downloading{1, 5}}});
        // fetch_add returns the old value: 0 on the first call, which throws after reporting half
        // the progress, and 1 on the second, which goes on to put the files in place.
        if (attempts.fetch_add(1) == 0) throw std::runtime_error("The model host could not be reached.");
        // Installed: the files the store looks for.
        const auto folder = ombrisonic::AsrModels::defaultCacheDirectory(version);
        // The copy creates the model folder itself but not the folders above it, so these must
        // exist first.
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
    // Checked before the queue is drained: the card has to show the download as soon as
    // installEngine() returns.
    EXPECT_TRUE(g->engineState().isDownloading());
    // Drains the queue until the failure has reached the card. ASSERT ends the test otherwise, so
    // the retry always starts from the failed state.
    ASSERT_TRUE(queue_.drainUntil([&] {
        return std::holds_alternative<talvero::ModelInstallState::Failed>(g->engineState().value);
    }));
    g->installEngine();  // Retry
    ASSERT_TRUE(queue_.drainUntil([&] { return g->engineState().isInstalled(); }));
    // Two presses, two downloads: a failure does not start another attempt by itself.
    EXPECT_EQ(attempts.load(), 2);
}

// The last step never says "You're ready." while dictation has no model:
// it says what is still needed, whatever the installation is doing.
TEST_F(OnboardingModelTest, TheLastStepSaysWhatIsStillNeededUntilAModelIsInstalled) {
    using State = talvero::ModelInstallState;
    // Settles the permissions first, so that the model is the one thing the last step can still
    // find missing.
    trusted_ = true;
    permissions_.refreshStatuses();
    const std::string then = " Then press Right Ctrl in any app and start talking.";
    // Progress is cut, not rounded: 0.427 reads 42%. A failure's own message is carried whole into
    // the subtitle, and each row but the installed one ends with the shared "Then press" sentence.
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
         "Parakeet TDT v3 did not install; Retry is on the Models page. There is not enough free space on this "
         "computer for the model. Free up some disk space, then press Retry." +
             then},
        {State::partial(0.43), "Almost ready.",
         "The download of Parakeet TDT v3 stopped at 43%. Press Resume on the Models page to finish it." + then},
        {State::installed(), "You\u2019re ready.",
         "Press Right Ctrl in any app and start talking. Press again or release to paste. Esc cancels."},
    };
    auto g = guide();
    g->shown();
    for (int i = 0; i < 4; ++i) g->advance();
    // The same guide stays on step 4 while the recorded state changes beneath it, so its texts
    // must follow the store at each read and not be fixed on arrival.
    for (const auto& row : rows) {
        engineIs(row.state);
        SCOPED_TRACE(row.subtitle);
        EXPECT_EQ(g->stepText().title, row.title);
        EXPECT_EQ(g->stepText().subtitle, row.subtitle);
        EXPECT_EQ(g->stepText().successTint, row.state.isInstalled());
        EXPECT_EQ(g->engineReadiness().ready, row.state.isInstalled());
    }
}

// With its model, the last step says "You're ready." only while the sound
// server has a microphone to record from; otherwise what is wrong and the
// way out, and it follows the server's answer as it changes.
TEST_F(OnboardingModelTest, TheLastStepIsReadyOnlyWithAMicrophone) {
    trusted_ = true;
    engineIs(talvero::ModelInstallState::installed());
    auto g = guide();
    for (int i = 0; i < 4; ++i) g->advance();
    // granted comes twice, so the step is seen turning ready, losing that when the server goes
    // away and regaining it after a refusal.
    const struct {
        CaptureAccess access;
        std::string title;
        std::string startsWith;
    } rows[] = {
        {CaptureAccess::noInput, "Almost ready.", "No microphone is connected."},
        {CaptureAccess::granted, "You\u2019re ready.", "Press Right Ctrl in any app"},
        {CaptureAccess::noServer, "Almost ready.", "No sound server is running."},
        {CaptureAccess::denied, "Almost ready.", "The sound server refused"},
        {CaptureAccess::granted, "You\u2019re ready.", "Press Right Ctrl in any app"},
    };
    for (const auto& row : rows) {
        access_ = row.access;
        // Changing access_ alters just the next answer; this call makes permissions_ ask for it
        // before the text is read.
        permissions_.refreshStatuses();
        const auto text = g->stepText();
        SCOPED_TRACE(text.subtitle);
        EXPECT_EQ(text.title, row.title);
        EXPECT_EQ(text.subtitle.rfind(row.startsWith, 0), 0u);
        EXPECT_EQ(text.successTint, row.access == CaptureAccess::granted);
        if (row.access != CaptureAccess::granted) {
            // The problem comes first and the trigger hint last, so the user still learns which
            // key to press once it is solved.
            EXPECT_NE(text.subtitle.find("Then press Right Ctrl in any app"), std::string::npos);
        }
    }
}

}  // namespace onboarding_model_tests
