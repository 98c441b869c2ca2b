/*
 * Adds rows to the screenshot catalogue, each a name, a size and a function that builds the widget
 * when the shot is taken. The builders run after the appending function has returned, so they hold
 * copies of what they need. Windows, guides, the about page and the tray menu draw on a single
 * ShellScreenshotCore, made at first use, so a change one shot makes to it is seen by the shots
 * after it. The page inside a window comes from a page factory placed in the window's context.
 */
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

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace talvero::ui {

namespace {

// The page a window shot shows: the section's page over the same fixtures as
// its own shot; null for the about page, which the window builds itself.
QWidget* sectionPage(AppSection section) {
    // There is no default case, so a compiler that warns about unhandled enum values points here
    // when a section is added. The return after the switch covers a value outside the enum.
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
    // Must stay the first member: members are built in order and destroyed in reverse, so the
    // folder exists before the settings take a path in it and is removed only after they are gone.
    QTemporaryDir folder;
    SettingsStore settings{
        std::make_shared<IniUserDefaults>(std::filesystem::path(folder.path().toStdString()) / "settings.ini")};
    // The services are matched by position, so a new one in PermissionsCenter::Services must be
    // added here at its own place. The microphone's answer is noServer however often it is asked.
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

    // The installed set is written directly, with the same ID as the default model. If the two
    // differed, the shots would show a default model that is not installed.
    ShellScreenshotCore() {
        settings.defaultModelID.set("parakeet-v3");
        settings.hasCompletedOnboarding.set(true);
        models->installedIDs.set({"parakeet-v3"});
    }

    // The context points into this core, which is why it is asked of the shared one and not of a
    // local. The section travels as command-line arguments: for "history" they read talvero-voice
    // --section history.
    ShellContext context(const std::string& section) {
        ShellContext c = shellContextOver(settings, *models, permissions, notifications, scheduler, state, listening,
                                          liveStatus, appearanceVersion);
        c.arguments = {"talvero-voice", "--section", section};
        c.makePage = sectionPage;
        return c;
    }

    // Built at the first call and kept until the process ends, so widgets made by the shots can go
    // on pointing into it.
    static ShellScreenshotCore& shared() {
        static ShellScreenshotCore core;
        return core;
    }
};

// `makePage`: the page in place of the section's own shot (empty: that one).
QWidget* shellWindowShot(AppSection section, std::function<QWidget*(AppSection)> makePage = {}) {
    // A given makePage replaces sectionPage for the whole window. Those passed in below ignore
    // their section argument, so they return the same kind of page whichever section the window
    // asks for.
    auto& core = ShellScreenshotCore::shared();
    ShellContext context = core.context(std::string(rawValue(section)));
    if (makePage) context.makePage = std::move(makePage);
    auto* window = new MainWindow(context);
    // Closing the window must not delete it, because the caller still holds the pointer returned
    // here.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

// The permissions a guide shot reads, kept as long as its view.
class GuidePermissions : public QObject {
public:
    // The QObject around the center puts it in a parent chain, so it is deleted along with the
    // parent.
    GuidePermissions(QObject* parent, const PreviewDesktop& desktop)
        : QObject(parent), permissions(desktop.services()) {}
    PermissionsCenter permissions;
};

// The guide at `step`; with a desktop, over its permissions (else the core's:
// no sound server, sound settings installed); `checked`: the microphone
// checked once at a fixed time.
QWidget* guideShot(int step, std::optional<PreviewDesktop> desktop = std::nullopt, bool checked = false) {
    auto& core = ShellScreenshotCore::shared();
    // Starts without a parent because the view does not exist yet: the view needs the model, and
    // the model needs the permissions. It joins the view at the end, and stays empty when the
    // core's permissions are used.
    auto* owner = new QObject;
    PermissionsCenter& permissions =
        desktop ? (new GuidePermissions(owner, *desktop))->permissions : core.permissions;
    auto* model = new pages::OnboardingModel(core.settings, permissions, *core.models, {}, [] {});
    // A fixed clock, locale and time zone keep any date in the guide the same from one run to the
    // next.
    model->setDateEnvironment({"en_US", "UTC", [] { return pages::TimePoint(std::chrono::seconds(1774950151)); }});
    // Asked before the steps are walked, so the microphone state comes from the fixture's services
    // and is not the one left from before.
    permissions.refreshStatuses();
    // The model is walked forward from its first step: step 0 makes no call and step 3 makes
    // three.
    for (int i = 0; i < step; ++i) model->advance();
    // Comes after the walk because the button acts on the step then reached. The callers ask for
    // it only with step 1, the microphone step.
    if (checked) model->primaryButtonAction();
    auto* view = new OnboardingView(model);
    // A modal guide would block input to the other windows of the process.
    view->setWindowModality(Qt::NonModal);
    // The permissions go after the model, which the view owns first.
    owner->setParent(view);
    return view;
}

// A link pressed where no browser opens it.
QWidget* aboutLinkNotOpenedShot() {
    auto& core = ShellScreenshotCore::shared();
    pages::ShellOperations operations;
    // Reports the failure within the call itself, so the page is already in its failed state when
    // the view is returned, and no browser is started.
    operations.openWebAddress = [](const std::string&, std::function<void()> notOpened) { notOpened(); };
    auto* view = new AboutView(new pages::AboutModel(core.settings, *core.models, *core.scheduler, operations));
    view->model().openPrivacyPage();
    return view;
}

// The returned menu only borrows its actions: addActions does not take ownership, so they still
// belong to the menu inside the static content, which has to outlive the copy. The core is fetched
// first, so it is built before the content and destroyed after it, as the content observes the
// core's values.
QWidget* trayMenuShot() {
    auto& core = ShellScreenshotCore::shared();
    static MenuBarContent content(core.context("home"), [] {});
    // The content is made once, so a repeated shot brings its texts up to the core's present state
    // here.
    content.rebuild();
    auto* menu = new QMenu;
    menu->addActions(content.menu()->actions());
    return menu;
}

}  // namespace

void appendShellScreenshots(std::vector<Screenshot>& catalog) {
    // Every page at the window's first size and at its smallest.
    for (const AppSection section : allAppSections()) {
        // The length is passed along because a view's data need not end in a zero byte. A raw
        // value of "history" gives the names window-history and window-history-minimum.
        const QString name =
            "window-" + QString::fromUtf8(rawValue(section).data(), static_cast<int>(rawValue(section).size()));
        catalog.push_back({name, QSize(1200, 800), [section] { return shellWindowShot(section); }});
        catalog.push_back({name + "-minimum", QSize(940, 640), [section] { return shellWindowShot(section); }});
    }
    // The pages' other states a user meets, in the window too.
    const std::vector<std::tuple<QString, AppSection, QWidget* (*)()>> states{
        {"home-silent-microphone", AppSection::home, makeHomeSilentMicrophonePreview},
        {"history-long-name", AppSection::history, makeHistoryLongNamePreview},
        {"vocabulary-duplicate", AppSection::vocabulary, makeVocabularyDuplicatePreview},
        {"vocabulary-long-term", AppSection::vocabulary, makeVocabularyLongTermPreview},
        {"transcribe-empty", AppSection::transcribe, makeTranscribeEmptyPreview},
        {"transcribe-not-audio", AppSection::transcribe, makeTranscribeNotAudioPreview},
        {"calendar-connect", AppSection::calendar, makeCalendarConnectPreview},
        {"calendar-broken", AppSection::calendar, makeCalendarBrokenPreview},
        {"settings-audio", AppSection::settings, [] { return makeSettingsPreview(pages::SettingsPane::audio); }},
        {"settings-app", AppSection::settings, [] { return makeSettingsPreview(pages::SettingsPane::app); }},
        {"settings-privacy", AppSection::settings, [] { return makeSettingsPreview(pages::SettingsPane::privacy); }},
    };
    for (const auto& [state, section, make] : states) {
        // The initialised captures here and below copy the structured bindings, which C++17 does
        // not let a lambda capture by plain name. The copies also outlive the local table, which
        // is gone when the shots are taken.
        const auto page = [make = make](AppSection) { return make(); };
        const QString name = "window-" + state;
        catalog.push_back({name, QSize(1200, 800), [page, section = section] { return shellWindowShot(section, page); }});
        catalog.push_back(
            {name + "-minimum", QSize(940, 640), [page, section = section] { return shellWindowShot(section, page); }});
    }
    // Home with no sound server, with the connection refused and with no microphone.
    using Access = platform::audio::CaptureAccess;
    for (const auto& home : {std::pair{"no-server", Access::noServer}, std::pair{"refused", Access::denied},
                             std::pair{"no-microphone", Access::noInput}}) {
        // Only the access value is copied, as the list behind the loop ends with it. The "refused"
        // entry becomes window-home-refused and is drawn with Access::denied.
        const auto page = [access = home.second](AppSection) { return makeHomePreviewWithMicrophone(access); };
        const QString name = QString("window-home-") + home.first;
        catalog.push_back({name, QSize(1200, 800), [page] { return shellWindowShot(AppSection::home, page); }});
        catalog.push_back(
            {name + "-minimum", QSize(940, 640), [page] { return shellWindowShot(AppSection::home, page); }});
    }
    // The privacy pane in every state of its permission rows.
    for (const PermissionsPreview& preview : permissionsPreviews()) {
        // Holds its own copy of the preview, desktop included, and builds a new page from it at
        // each shot.
        const auto page = [preview](AppSection) {
            return makeSettingsPreview(pages::SettingsPane::privacy, preview.desktop, preview.checkMicrophone);
        };
        const QString name = "window-settings-privacy-" + preview.name;
        catalog.push_back({name, QSize(1200, 800), [page] { return shellWindowShot(AppSection::settings, page); }});
        catalog.push_back(
            {name + "-minimum", QSize(940, 640), [page] { return shellWindowShot(AppSection::settings, page); }});
    }
    // Quick start's microphone step with no microphone.
    for (const PermissionsPreview& preview : permissionsPreviews()) {
        // The name is the only tie to the preview table: if no row carries it, this shot is left
        // out without an error.
        if (preview.name != "no-microphone") continue;
        const auto page = [preview](AppSection) {
            return makeSettingsPreview(pages::SettingsPane::essentials, preview.desktop, false);
        };
        catalog.push_back({"window-settings-essentials-no-microphone", QSize(1200, 800),
                           [page] { return shellWindowShot(AppSection::settings, page); }});
    }
    // Steps run from 0 to stepCount - 1, so a step added to the model gets its shot with no change
    // here.
    for (int step = 0; step < pages::OnboardingModel::stepCount; ++step) {
        catalog.push_back({QString("guide-step-%1").arg(step), QSize(700, 540), [step] { return guideShot(step); }});
    }
    // The microphone step in every state of its row (guide-step-1 is "no-server").
    for (const PermissionsPreview& preview : permissionsPreviews()) {
        // That state is already drawn by guide-step-1, over the core's own permissions. The other
        // rows bring their own desktop to the same step.
        if (preview.name == "no-server") continue;
        catalog.push_back({"guide-microphone-" + preview.name, QSize(700, 540),
                           [preview] { return guideShot(1, preview.desktop, preview.checkMicrophone); }});
    }
    catalog.push_back({"license-sheet", QSize(620, 560), [] { return static_cast<QWidget*>(new LicenseSheet); }});
    catalog.push_back({"tray-menu", QSize(240, 200), trayMenuShot});
    catalog.push_back({"about-link-not-opened", QSize(968, 1000), aboutLinkNotOpenedShot});
}

}  // namespace talvero::ui
