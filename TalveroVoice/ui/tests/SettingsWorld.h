#pragma once
// The settings page on the real application core: the environment over a
// scratch settings file, a scratch store, a recorder on a buffer microphone,
// permissions that answer as the test says, manual timers and a manual page
// scheduler; the phone link is a real LinkServer on 127.0.0.1 with a file
// keychain in the scratch folder. Nothing touches the user's files.

#include "HotkeyTestDoubles.h"
#include "LinkPeers.h"
#include "PageWorld.h"

#include "platform/audio/AudioCapture.h"
#include "platform/audio/BufferCaptureSource.h"
#include "talvero/AudioDevices.h"
#include "talvero/AudioRecorder.h"
#include "talvero/HotkeyManager.h"
#include "talvero/LoginItem.h"
#include "talvero/ui/SettingsPage.h"

#include <memory>
#include <string>
#include <vector>

namespace settingstest {

// The desktop's answers the permission centre reads.
struct DesktopAnswers {
    platform::audio::CaptureAccess microphone = platform::audio::CaptureAccess::granted;
    bool trusted = false;
    int calendar = 0;
    std::vector<std::string> opened;  // calendar chooser and sound settings, in order
};

class SettingsWorld {
public:
    // `keyAccess`: how the desktop lets the application send keys;
    // `soundSettings`: a sound settings program is installed.
    explicit SettingsWorld(talvero::PermissionsCenter::KeyAccess keyAccess = talvero::PermissionsCenter::KeyAccess::keyEvents,
                           bool soundSettings = true) {
        // On X11 keys go through the X server: nothing to allow.
        answers.trusted = keyAccess == talvero::PermissionsCenter::KeyAccess::keyEvents;
        source = std::make_shared<platform::audio::BufferCaptureSource>(
            platform::audio::AudioFormat{16000, 1, platform::audio::CommonFormat::float32, true});
        talvero::PermissionsCenter::Services desktop{
            [this] { return answers.microphone; }, [this] { return answers.trusted; },
            [this] { return answers.calendar; }, [this] { answers.opened.push_back("sound settings"); },
            [this] { answers.opened.push_back("calendar files"); }, keyAccess};
        if (!soundSettings) desktop.openSoundSettings = nullptr;
        permissions = std::make_shared<talvero::PermissionsCenter>(std::move(desktop));
        talvero::AppEnvironment::Services core;
        core.context = context;
        core.settings = settings;
        core.permissions = permissions;
        core.modelStore = talvero::ModelStore::create({talvero::MainContext::qtExecutor(), {}});
        std::filesystem::create_directories(scratch.path() / "capture");
        core.recorder = std::make_shared<talvero::AudioRecorder>(source, talvero::Clock::system(),
                                                                 scratch.path() / "capture");
        core.engine = std::make_shared<talvero::TranscriptionEngine>();
        core.container = container;
        core.hotkeys = hotkeys;
        env = talvero::AppEnvironment::make(std::move(core));
    }

    ~SettingsWorld() {
        if (companion) companion->stop();
    }

    // The phone-link server, made once (after a stored key when `paired`).
    // `places`: the connections it holds at once.
    std::shared_ptr<sembrel::LinkServer> link(bool paired = false,
                                              std::size_t places = sembrel::LinkServerOptions{}.maxConnections) {
        if (companion) return companion;
        if (paired) keychain->save(sembrel::Bytes(32, 7), "mac");
        companion = uitest::loopbackLinkServer(keychain, linkClock, &linkLog, places);
        return companion;
    }

    // A phone on the Qt executor with its own keychain, for the server above.
    std::shared_ptr<sembrel::LinkClient> phone() { return uitest::loopbackPhone(scratch.path() / "phone-keys"); }

    talvero::ui::SettingsPageServices services() {
        auto page = talvero::ui::settingsPageServices(pageWorld().pageServices());
        page.model.permissions = permissions;
        page.model.listDevices = [this] { return devices; };
        page.model.runInBackground = {};  // the list above answers at once: listed in place
        page.model.haptic = [this] { ++haptics; };
        page.scheduler = scheduler;
        page.hotkeys = hotkeys;
        page.loginItem = loginItem;
        page.post = [this](std::string_view name) { posted.emplace_back(name); };
        page.companion = companion;
        page.clearCompanionExchange = [this] { ++exchangesCleared; };
        page.requestAccessibility = [this] { ++trustPrompts; };
        page.copyToClipboard = [this](const QString& text) { copied.push_back(text); };
        page.revealFolder = [this](const std::filesystem::path& path) { revealed.push_back(path); };
        page.openFolder = [this](const std::filesystem::path& path) { openedFolders.push_back(path); };
        page.confirm = [this](QWidget*, const QString& title, const QString&, const QString&) {
            confirmations.push_back(title);
            return confirmAnswer;
        };
        return page;
    }

    // Runs Qt's event loop until `done` holds.
    static bool waitFor(const std::function<bool()>& done) { return tvtest::PageWorld::waitFor(done); }

    tvtest::ScratchDir scratch;
    std::shared_ptr<talvero::SettingsStore> settings = std::make_shared<talvero::SettingsStore>(
        std::make_shared<talvero::IniUserDefaults>(scratch.path() / "config" / "settings.ini"));
    std::shared_ptr<talvero::ModelContainer> container = talvero::ModelContainer::open(scratch.path() / "Vurer.store");
    std::shared_ptr<talvero::TimerScheduler> timers = std::make_shared<talvero::ManualTimerScheduler>();
    std::shared_ptr<talvero::MainContext> context =
        std::make_shared<talvero::MainContext>(talvero::MainContext::qtExecutor(), timers, 2);
    std::shared_ptr<uitest::AcceptingHotkeyBackend> backend = std::make_shared<uitest::AcceptingHotkeyBackend>();
    std::shared_ptr<talvero::HotkeyManager> hotkeys = std::make_shared<talvero::HotkeyManager>(
        backend, std::make_shared<uitest::NoKeysHeld>(), timers);
    std::shared_ptr<platform::audio::BufferCaptureSource> source;
    DesktopAnswers answers;
    std::shared_ptr<talvero::PermissionsCenter> permissions;
    std::shared_ptr<talvero::AppEnvironment> env;
    std::shared_ptr<talvero::ManualTimerScheduler> scheduler = std::make_shared<talvero::ManualTimerScheduler>();
    std::shared_ptr<talvero::LoginItemService> loginItem;
    std::shared_ptr<sembrel::LinkKeychain> keychain = sembrel::LinkKeychain::file(scratch.path() / "keys");
    std::shared_ptr<platform::ManualSleeper> linkClock = std::make_shared<platform::ManualSleeper>();
    std::shared_ptr<sembrel::LinkServer> companion;

    std::vector<talvero::AudioInputDevice> devices;
    int haptics = 0;
    int exchangesCleared = 0;
    int trustPrompts = 0;
    std::vector<std::string> posted;
    std::vector<QString> copied;
    std::vector<std::filesystem::path> revealed;
    std::vector<std::filesystem::path> openedFolders;
    std::vector<QString> confirmations;
    bool confirmAnswer = true;
    std::vector<std::string> linkLog;

private:
    // The page services of the environment above.
    struct Pages {
        SettingsWorld& world;
        talvero::ui::PageServices pageServices() const {
            talvero::ui::PageServices services;
            services.env = world.env;
            services.context = &world.container->mainContext();
            return services;
        }
    };
    Pages pageWorld() { return Pages{*this}; }
};

}  // namespace settingstest
