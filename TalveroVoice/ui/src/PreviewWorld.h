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

struct PreviewWorld {
    QTemporaryDir folder;  // the preview's own settings file
    std::shared_ptr<ModelContainer> container = ModelContainer::inMemory();
    std::shared_ptr<TimerScheduler> timers = std::make_shared<ManualTimerScheduler>();
    std::shared_ptr<MainContext> context = std::make_shared<MainContext>(MainContext::qtExecutor(), timers, 1);
    std::shared_ptr<AppEnvironment> env;
    std::shared_ptr<pages::StoreIndexes> indexes;  // History's and Insights' (none: the page makes its own)

    // The environment over this world's store and settings file.
    void makeEnvironment() {
        AppEnvironment::Services services;
        services.context = context;
        services.settings = std::make_shared<SettingsStore>(
            std::make_shared<IniUserDefaults>((folder.path() + "/settings.ini").toStdString()));
        // A Wayland desktop whose portal has not been allowed to type yet.
        PermissionsCenter::Services desktop;
        desktop.keyAccess = PermissionsCenter::KeyAccess::desktopPortal;
        services.permissions = std::make_shared<PermissionsCenter>(std::move(desktop));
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
