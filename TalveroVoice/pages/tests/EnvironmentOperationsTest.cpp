#include "talvero/AppEnvironment.h"
#include "talvero/HotkeyManager.h"
#include "talvero/pages/EnvironmentOperations.h"
#include "talvero/pages/MenuModel.h"

#include "ShellFixture.h"

namespace environment_operations_tests {

namespace pages = talvero::pages;

// Every registration succeeds and its id is kept. Unregistering removes nothing from the list, so
// its size counts all registrations so far, not the shortcuts now active.
class AcceptingHotkeys final : public talvero::HotkeyBackend {
public:
    bool registerHotKey(std::uint32_t id, const talvero::KeyCombo&) override {
        registered.push_back(id);
        return true;
    }
    void unregisterHotKey(std::uint32_t) override {}
    void setKeyMonitoring(bool) override {}
    bool isTrusted() override { return true; }
    std::vector<std::uint32_t> registered;
};

class NothingHeld final : public talvero::KeyboardState {
public:
    std::uint64_t modifierFlags() const override { return 0; }
    bool isKeyDown(std::uint16_t) const override { return false; }
};

// The environment on the fixture's settings, model store and permissions.
class EnvironmentOperationsTest : public shelltest::ShellTest {
protected:
    // timers_ and backend_ have initialisers of their own and exist before this body runs. The
    // context and the hotkeys share the one scheduler.
    EnvironmentOperationsTest() {
        context_ = std::make_shared<talvero::MainContext>(
            [this](std::function<void()> work) { queue_.post(std::move(work)); }, timers_);
        hotkeys_ = std::make_shared<talvero::HotkeyManager>(backend_, std::make_shared<NothingHeld>(), timers_);
        talvero::AppEnvironment::Services services;
        services.context = context_;
        // Built on an empty shared_ptr, this points at the fixture's member without owning it, so
        // releasing it deletes nothing. The fixture must outlive env_, and a weak_ptr made from it
        // would be expired at once.
        services.settings = std::shared_ptr<talvero::SettingsStore>(std::shared_ptr<void>(), &settings_);
        services.permissions = std::shared_ptr<talvero::PermissionsCenter>(std::shared_ptr<void>(), &permissions_);
        services.modelStore = std::shared_ptr<talvero::ModelStore>(std::shared_ptr<void>(), &models());
        services.hotkeys = hotkeys_;
        env_ = talvero::AppEnvironment::make(std::move(services));
    }
    // The order matters: workers end first, with the queue drained as they do, then the
    // environment goes, and the last drain runs what is still queued while the fixture's members
    // exist.
    ~EnvironmentOperationsTest() override {
        // No worker of this test may post to its queue once the test is gone.
        EXPECT_TRUE(context_->drainAndJoin([this] { queue_.drain(); }));
        env_.reset();
        queue_.drain();
    }

    std::shared_ptr<talvero::ManualTimerScheduler> timers_ = std::make_shared<talvero::ManualTimerScheduler>();
    std::shared_ptr<talvero::MainContext> context_;
    std::shared_ptr<AcceptingHotkeys> backend_ = std::make_shared<AcceptingHotkeys>();
    std::shared_ptr<talvero::HotkeyManager> hotkeys_;
    std::shared_ptr<talvero::AppEnvironment> env_;
};

TEST_F(EnvironmentOperationsTest, StartLiveListeningWithNoModelEndsWithTheSettingOff) {
    const auto ops = pages::environmentOperations(env_);
    // The item turns the setting on or off by way of the operations; with no model the start is
    // refused, and the setting must not stay on.
    pages::performLiveItem(env_->isLiveListening.get(), settings_, ops);
    EXPECT_FALSE(settings_.liveModeEnabled.get());
    EXPECT_EQ(env_->liveStatus.get(), "Model missing");
    EXPECT_EQ(env_->lastActionMessage.get(), "Install a speech model before starting live listening.");
    EXPECT_EQ(pages::liveItemLabel(env_->isLiveListening.get()), "Start Live Listening");

    // With the chosen model installed the start goes ahead, the setting on.
    settings_.defaultModelID.set("parakeet-v3");
    models().installedIDs.set({"parakeet-v3"});
    pages::performLiveItem(false, settings_, ops);
    EXPECT_TRUE(settings_.liveModeEnabled.get());
    // The start reads the microphone on a worker: let it end before the test does.
    EXPECT_TRUE(queue_.drainUntil([&] { return env_->liveStatus.get() != "Model missing"; }));
}

TEST_F(EnvironmentOperationsTest, BootstrapRunsOnceRegistersEveryShortcutAndTheMicrophoneIsReadAfter) {
    const auto ops = pages::environmentOperations(env_);
    access_ = platform::audio::CaptureAccess::denied;
    ops.bootstrap();
    // The number of shortcuts is not fixed here; the second bootstrap is compared with whatever
    // the first one registered.
    const auto registeredOnce = backend_->registered.size();
    EXPECT_GE(registeredOnce, 1u);
    ops.bootstrap();
    EXPECT_EQ(backend_->registered.size(), registeredOnce);
    // A shortcut changed in the settings: registered again, under a new id.
    auto shortcuts = settings_.shortcuts.get();
    shortcuts[std::string(talvero::rawValue(talvero::ShortcutAction::cleanupSelection))] =
        talvero::KeyCombo{37, talvero::kCarbonControl | talvero::kCarbonOption, "Ctrl+Alt+L", false, false};
    settings_.shortcuts.set(shortcuts);
    ops.registerHotkeys();
    EXPECT_GT(backend_->registered.size(), registeredOnce);
    // Once the window is up: the sound server's answer, read on a worker.
    ops.finishBootstrap();
    EXPECT_TRUE(queue_.drainUntil(
        [&] { return permissions_.microphone.get() == talvero::PermissionsCenter::MicrophoneState::denied; }));
}

TEST_F(EnvironmentOperationsTest, CancelInTheCoreAndNothingOnceTheEnvironmentIsGone) {
    const auto ops = pages::environmentOperations(env_);
    // The state is set by hand, so the item meets a transcription under way without any recording.
    // In that state it must cancel, which brings the state back to idle.
    env_->state.set(talvero::RecordingState::transcribing());
    pages::performDictationItem(env_->state.get().kind, ops);
    EXPECT_EQ(env_->state.get().kind, talvero::RecordingState::Kind::idle);
    queue_.drain();
    // ops was made while the environment lived and must not keep it alive: afterwards its calls do
    // nothing, and one that returns a value gives an empty one.
    env_.reset();
    queue_.drain();
    ops.cancelDictation();  // no environment: nothing
    ops.bootstrap();
    EXPECT_FALSE(ops.sampleRecordingURL().has_value());
}

}  // namespace environment_operations_tests
