#include "ShellScreenshots.h"

#include "NotesCalendarPreviews.h"
#include "PagePreviews.h"
#include "SettingsPreviews.h"
#include "ToolPagePreviews.h"
#include "TranscribePreviews.h"

#include "talvero/IniUserDefaults.h"
#include "talvero/MainTask.h"
#include "talvero/ModelStore.h"
#include "talvero/NotificationCenter.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/TimerScheduler.h"
#include "talvero/pages/AboutModel.h"
#include "talvero/pages/OnboardingModel.h"
#include "talvero/ui/AboutView.h"
#include "talvero/ui/MainWindow.h"
#include "talvero/ui/OnboardingView.h"
#include "talvero/ui/ShellApplication.h"

#include "platform/audio/AudioCapture.h"

#include <QMenu>
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace talvero::ui {

namespace {

// The page a window shot shows: the section's page over the same fixtures as
// its own shot; null for the about page, which the window builds itself.
QWidget* sectionPage(AppSection section) {
    switch (section) {
        case AppSection::home: return makeHomePreview();
        case AppSection::transcribe: return makeTranscribePreview();
        case AppSection::noteTaker: return makeNoteTakerPreview();
        case AppSection::calendar: return makeCalendarPreview();
        case AppSection::history: return makeHistoryPreview();
        case AppSection::insights: return makeInsightsPreview();
        case AppSection::vocabulary: return makeVocabularyPreview();
        case AppSection::style: return makeStylePreview();
        case AppSection::models: return makeModelsPreview();
        case AppSection::settings: return makeSettingsPreview(pages::SettingsPane::essentials);
        case AppSection::about: return nullptr;
    }
    return nullptr;
}

// Settings in a temporary file, the default model installed, no sound server
// yet (a desktop with sound settings to open), nothing recording.
struct ShellScreenshotCore {
    QTemporaryDir folder;
    SettingsStore settings{
        std::make_shared<IniUserDefaults>(std::filesystem::path(folder.path().toStdString()) / "settings.ini")};
    PermissionsCenter permissions{PermissionsCenter::Services{
        [] { return platform::audio::CaptureAccess::noServer; }, [] { return false; }, {}, [] {}, {},
        PermissionsCenter::KeyAccess::desktopPortal}};
    std::shared_ptr<ModelStore> models = ModelStore::create({MainContext::qtExecutor(), {}});
    NotificationCenter notifications;
    std::shared_ptr<ManualTimerScheduler> scheduler = std::make_shared<ManualTimerScheduler>();
    platform::Observable<RecordingState> state;
    platform::Observable<bool> listening{false};
    platform::Observable<std::string> liveStatus{std::string("Off")};
    platform::Observable<int> appearanceVersion{0};

    ShellScreenshotCore() {
        settings.defaultModelID.set("parakeet-v3");
        settings.hasCompletedOnboarding.set(true);
        models->installedIDs.set({"parakeet-v3"});
    }

    ShellContext context(const std::string& section) {
        ShellContext c = shellContextOver(settings, *models, permissions, notifications, scheduler, state, listening,
                                          liveStatus, appearanceVersion);
        c.arguments = {"talvero-voice", "--section", section};
        c.makePage = sectionPage;
        return c;
    }

    static ShellScreenshotCore& shared() {
        static ShellScreenshotCore core;
        return core;
    }
};

QWidget* shellWindowShot(AppSection section) {
    auto& core = ShellScreenshotCore::shared();
    auto* window = new MainWindow(core.context(std::string(rawValue(section))));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

QWidget* guideShot(int step) {
    auto& core = ShellScreenshotCore::shared();
    auto* model = new pages::OnboardingModel(core.settings, core.permissions, *core.models, {}, [] {});
    for (int i = 0; i < step; ++i) model->advance();
    auto* view = new OnboardingView(model);
    view->setWindowModality(Qt::NonModal);
    return view;
}

// A link pressed where no browser opens it.
QWidget* aboutLinkNotOpenedShot() {
    auto& core = ShellScreenshotCore::shared();
    pages::ShellOperations operations;
    operations.openWebAddress = [](const std::string&, std::function<void()> notOpened) { notOpened(); };
    auto* view = new AboutView(new pages::AboutModel(core.settings, *core.models, *core.scheduler, operations));
    view->model().openPrivacyPage();
    return view;
}

QWidget* trayMenuShot() {
    auto& core = ShellScreenshotCore::shared();
    static MenuBarContent content(core.context("home"), [] {});
    content.rebuild();
    auto* menu = new QMenu;
    menu->addActions(content.menu()->actions());
    return menu;
}

}  // namespace

void appendShellScreenshots(std::vector<Screenshot>& catalog) {
    // Every page at the window's first size and at its smallest.
    for (const AppSection section : allAppSections()) {
        const QString name =
            "window-" + QString::fromUtf8(rawValue(section).data(), static_cast<int>(rawValue(section).size()));
        catalog.push_back({name, QSize(1200, 800), [section] { return shellWindowShot(section); }});
        catalog.push_back({name + "-minimum", QSize(940, 640), [section] { return shellWindowShot(section); }});
    }
    for (int step = 0; step < pages::OnboardingModel::stepCount; ++step) {
        catalog.push_back({QString("guide-step-%1").arg(step), QSize(700, 540), [step] { return guideShot(step); }});
    }
    catalog.push_back({"license-sheet", QSize(620, 560), [] { return static_cast<QWidget*>(new LicenseSheet); }});
    catalog.push_back({"tray-menu", QSize(240, 200), trayMenuShot});
    catalog.push_back({"about-link-not-opened", QSize(968, 1000), aboutLinkNotOpenedShot});
}

}  // namespace talvero::ui
