#pragma once
// The real application core for the page tests: settings in a scratch INI
// file, a scratch store, a model store over the scratch data folder (set by
// the caller's environment) and an environment on Qt's event loop with
// manual timers. Nothing touches the user's files.

#include "TestSupport.h"
#include "ombrisonic/asr/AsrModels.h"
#include "platform/audio/BufferCaptureSource.h"
#include "talvero/AppEnvironment.h"
#include "talvero/AudioRecorder.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/MainTask.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelStore.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/TimerScheduler.h"
#include "talvero/TranscriptionEngine.h"
#include "talvero/ui/PageServices.h"

#include <QCoreApplication>
#include "talvero/UserNotifications.h"

#include <QThread>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tvtest {

// The desktop's notifications, kept for the tests to read; always allowed.
class PostedNotifications final : public talvero::UserNotificationCenter {
public:
    void authorizationStatus(std::function<void(talvero::NotificationAuthorization)> done) override {
        done(talvero::NotificationAuthorization::authorized);
    }
    void requestAuthorization(std::function<void(bool)> done) override { done(true); }
    void add(const talvero::UserNotification& notification) override { posted.push_back(notification); }
    std::vector<talvero::UserNotification> posted;
};

class PageWorld {
public:
    PageWorld() { env = makeEnvironment(); }
    ~PageWorld() {
        // No worker of this world may resume anything in a later test's event loop.
        context->drainAndJoin([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
        // A task still asleep on these manual timers is owned by its tick, and holds the
        // context that holds the timers: dropping the ticks ends it.
        timers->cancelAll();
        env.reset();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    PageWorld(const PageWorld&) = delete;
    PageWorld& operator=(const PageWorld&) = delete;

    // The application ended (`quit`: through its own quit, else killed) and
    // started again over the same settings, store and kept recordings, up to
    // its first window (bootstrap). Pages over the old one must be gone.
    void restart(bool quit) {
        if (quit) env->keepWorkForQuit();
        context->drainAndJoin([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
        startAgain();
    }

    // The application killed at this moment: what runs on a worker ends
    // and nothing of its answer is seen (the event loop's posts are
    // dropped), then started again as restart does.
    void kill() {
        context->end();
        startAgain();
    }

    // A microphone for the environments made from now on: a real recorder
    // on a buffer source of `audio` (on microphoneClock), each start its own
    // (the one before, as a kill leaves it, keeps its file), recording into
    // the environment's temporary folder.
    void useMicrophone(std::vector<float> audio) {
        microphoneAudio = std::move(audio);
        std::filesystem::create_directories(captureFolder());
    }
    std::filesystem::path captureFolder() const { return scratch.path() / "capture"; }

    // A new environment over the same files, once the old one's work is over.
    void startAgain() {
        env.reset();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        container.reset();
        container = talvero::ModelContainer::open(scratch.path() / "Vurer.store");
        context = std::make_shared<talvero::MainContext>(talvero::MainContext::qtExecutor(), timers, 2);
        env = makeEnvironment();
    }

    std::shared_ptr<talvero::AppEnvironment> makeEnvironment() {
        talvero::AppEnvironment::Services services;
        services.context = context;
        if (microphoneAudio) {
            if (microphone) endedMicrophones.push_back({microphone, recorder});
            microphone = std::make_shared<platform::audio::BufferCaptureSource>(
                platform::audio::AudioFormat{16000, 1, platform::audio::CommonFormat::float32, true});
            microphone->append(*microphoneAudio);  // fed to a recording by microphone->feedAll()
            recorder = std::make_shared<talvero::AudioRecorder>(microphone, microphoneClock, captureFolder());
            services.recorder = recorder;
            services.temporaryFolder = captureFolder();
        }
        services.settings = settings;
        talvero::PermissionsCenter::Services desktop;
        if (microphoneAudio) {
            // The sound server's answer for the buffer microphone.
            desktop.microphoneAccess = [] {
                return talvero::PermissionsCenter::CaptureAnswer(platform::audio::CaptureAccess::granted, {},
                                                                 "Test microphone");
            };
        }
        services.permissions = std::make_shared<talvero::PermissionsCenter>(std::move(desktop));
        // A working microphone, as the sound server tells it at the start.
        services.permissions->setMicrophone(talvero::PermissionsCenter::MicrophoneState::granted);
        services.modelStore = talvero::ModelStore::create({talvero::MainContext::qtExecutor(), {}});
        services.engine = std::make_shared<talvero::TranscriptionEngine>();
        services.container = container;
        services.pendingFolder = scratch.path() / "Pending";  // never the user's kept recordings
        services.notifications = notifications;
        return talvero::AppEnvironment::make(std::move(services));
    }

    talvero::ui::PageServices pageServices() {
        talvero::ui::PageServices services;
        services.env = env;
        services.context = &container->mainContext();
        services.dates = {"en_US", "Europe/Berlin", {}};
        services.copyToClipboard = [this](const QString& text) { copied.push_back(text); };
        services.alert = [this](QWidget*, const QString& title, const QString& message) {
            alerts.push_back(title);
            alertMessages.push_back(message);
        };
        services.confirm = [this](QWidget*, const QString& title, const QString& message, const QString&) {
            confirmations.push_back(title + "|" + message);
            return confirmAnswer;
        };
        return services;
    }

    talvero::ModelStore& models() { return *env->services().modelStore; }

    // The fixture speech model put where the model store looks (under the
    // caller's scratch cache folder); whether the store then counts it installed.
    bool installFixtureModel() {
        const auto cache = ombrisonic::AsrModels::defaultCacheDirectory(ombrisonic::AsrModelVersion::v3);
        std::filesystem::create_directories(cache);
        std::filesystem::copy(fixturePath("asr/parakeet-tdt-0.6b-v3"), cache,
                              std::filesystem::copy_options::recursive);
        models().refresh();
        return waitFor([&] { return models().installedIDs.get().count("parakeet-v3") > 0; });
    }

    // Runs Qt's event loop until `done` holds (or two generous minutes pass:
    // a limit, not a measurement).
    static bool waitFor(const std::function<bool()>& done) {
        for (int turn = 0; turn < 12000 && !done(); ++turn) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!done()) QThread::msleep(10);
        }
        return done();
    }

    ScratchDir scratch;
    std::shared_ptr<talvero::SettingsStore> settings = std::make_shared<talvero::SettingsStore>(
        std::make_shared<talvero::IniUserDefaults>(scratch.path() / "config" / "settings.ini"));
    std::shared_ptr<talvero::ModelContainer> container = talvero::ModelContainer::open(scratch.path() / "Vurer.store");
    std::shared_ptr<talvero::TimerScheduler> timers = std::make_shared<talvero::ManualTimerScheduler>();
    std::shared_ptr<talvero::MainContext> context =
        std::make_shared<talvero::MainContext>(talvero::MainContext::qtExecutor(), timers, 2);
    std::shared_ptr<PostedNotifications> notifications = std::make_shared<PostedNotifications>();
    std::shared_ptr<talvero::AppEnvironment> env;

    std::optional<std::vector<float>> microphoneAudio;
    std::shared_ptr<platform::audio::BufferCaptureSource> microphone;
    std::shared_ptr<talvero::AudioRecorder> recorder;
    // The recorder's clock, which tells a recording's length: moved by the test.
    std::shared_ptr<talvero::ManualClock> microphoneClock =
        std::make_shared<talvero::ManualClock>(talvero::Clock::system()->now());
    using Microphone =
        std::pair<std::shared_ptr<platform::audio::BufferCaptureSource>, std::shared_ptr<talvero::AudioRecorder>>;
    std::vector<Microphone> endedMicrophones;

    std::vector<QString> copied;
    std::vector<QString> alerts;
    std::vector<QString> alertMessages;  // beside each of `alerts`
    std::vector<QString> confirmations;
    bool confirmAnswer = true;
};

}  // namespace tvtest
