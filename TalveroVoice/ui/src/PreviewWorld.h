#pragma once
// The core a screenshot preview of a page runs on: an in-memory store, manual
// timers, a settings file of its own and an AppEnvironment over them; and the
// host widget that keeps it alive as long as the page. Main thread only.

#include "talvero/AppEnvironment.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/MainTask.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelStore.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/TimerScheduler.h"
#include "talvero/ui/PageServices.h"

#include "platform/audio/AudioCapture.h"

#include <QObject>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace talvero::ui {

// Keeps what a preview page uses alive until the page is gone: created after
// the page, it is destroyed after it (children go in creation order).
class PreviewKeeper : public QObject {
public:
    PreviewKeeper(QObject* parent, std::shared_ptr<void> kept) : QObject(parent), kept_(std::move(kept)) {}

private:
    std::shared_ptr<void> kept_;
};

// The desktop a preview runs on, as the permission rows read it: the sound
// server's answer, whether a sound settings program is installed, how keys
// reach other applications and whether that is allowed, the calendar status.
struct PreviewDesktop {
    platform::audio::CaptureAccess microphone = platform::audio::CaptureAccess::granted;
    bool soundSettings = true;
    PermissionsCenter::KeyAccess keyAccess = PermissionsCenter::KeyAccess::desktopPortal;
    bool typingAllowed = false;
    int calendarStatus = PermissionsCenter::calendarNotDetermined;

    PermissionsCenter::Services services() const {
        PermissionsCenter::Services services;
        services.microphoneAccess = [access = microphone] { return PermissionsCenter::CaptureAnswer(access); };
        services.accessibilityTrusted = [allowed = typingAllowed] { return allowed; };
        services.calendarStatus = [status = calendarStatus] { return status; };
        if (soundSettings) services.openSoundSettings = [] {};
        services.keyAccess = keyAccess;
        return services;
    }
};

struct PreviewWorld {
    QTemporaryDir folder;  // the preview's own settings file
    std::shared_ptr<ModelContainer> container = ModelContainer::inMemory();
    std::shared_ptr<TimerScheduler> timers = std::make_shared<ManualTimerScheduler>();
    std::shared_ptr<MainContext> context = std::make_shared<MainContext>(MainContext::qtExecutor(), timers, 1);
    std::shared_ptr<AppEnvironment> env;
    std::shared_ptr<pages::StoreIndexes> indexes;  // History's and Insights' (none: the page makes its own)

    // The environment over this world's store and settings file, on `desktop`
    // (by default a Wayland desktop whose portal has not been allowed to type yet).
    void makeEnvironment(const PreviewDesktop& desktop = {}) {
        AppEnvironment::Services services;
        services.context = context;
        services.settings = std::make_shared<SettingsStore>(
            std::make_shared<IniUserDefaults>((folder.path() + "/settings.ini").toStdString()));
        services.permissions = std::make_shared<PermissionsCenter>(desktop.services());
        services.permissions->refreshStatuses();
        services.modelStore = ModelStore::create({MainContext::qtExecutor(), {}});
        services.container = container;
        env = AppEnvironment::make(std::move(services));
    }
};

// A margin-less host of the page `make` builds over `world`.
inline QWidget* hostPreview(const std::shared_ptr<PreviewWorld>& world,
                            QWidget* (*make)(const PageServices&, QWidget*), pages::DateEnvironment dates = {}) {
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    PageServices services;
    services.env = world->env;
    services.context = &world->container->mainContext();
    services.indexes = world->indexes;
    services.dates = std::move(dates);
    layout->addWidget(make(services, host));
    new PreviewKeeper(host, world);
    return host;
}

}  // namespace talvero::ui
