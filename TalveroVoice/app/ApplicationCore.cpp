#include "ApplicationCore.h"

#include "CorePanels.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Folders.h"
#include "ombrisonic/foundation/PublicModelExports.h"
#include "platform/audio/AudioCapture.h"
#include "platform/audio/SoundServerSourceWatch.h"
#include "sembrel/LinkCrypto.h"
#include "sembrel/LinkKeychain.h"
#include "sembrel/LinkServer.h"
#include "talvero/AppEnvironment.h"
#include "talvero/AudioDevices.h"
#include "talvero/AudioRecorder.h"
#include "talvero/CalendarService.h"
#include "talvero/HotkeyManager.h"
#include "talvero/LoginItem.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/ModelStore.h"
#include "talvero/NotificationCenter.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/PhoneLink.h"
#include "talvero/SettingsStore.h"
#include "talvero/SoundFeedback.h"
#include "talvero/TextInsertion.h"
#include "talvero/desktop/DesktopAccessibility.h"
#include "talvero/desktop/DesktopBackends.h"
#include "talvero/desktop/DesktopNotifications.h"
#include "talvero/desktop/QtTimerScheduler.h"
#include "talvero/desktop/RemoteDesktopPortal.h"
#include "talvero/desktop/SoundSettings.h"
#include "talvero/desktop/WaylandOverlays.h"
#include "talvero/pages/DesktopAccessTexts.h"
#include "talvero/pages/EnvironmentOperations.h"
#include "talvero/pages/StoreIndexes.h"
#include "talvero/ui/CalendarFileDialog.h"
#include "talvero/ui/CalendarPage.h"
#include "talvero/ui/HistoryPage.h"
#include "talvero/ui/HomePage.h"
#include "talvero/ui/InsightsPage.h"
#include "talvero/ui/ModelsPage.h"
#include "talvero/ui/NoteTakerPage.h"
#include "talvero/ui/PageServices.h"
#include "talvero/ui/SettingsPage.h"
#include "talvero/ui/ShellApplication.h"
#include "talvero/ui/StylePage.h"
#include "talvero/ui/TranscribePage.h"
#include "talvero/ui/VocabularyPage.h"
#include "talvero/ui/WebAddressOpener.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>

#include <chrono>
#include <cstdlib>

#include <future>
#include <optional>
#include <string_view>
#include <thread>

namespace talvero::app {

namespace {

// What a quit waits for the workers' jobs: with the rest of the way out it stays well under a second.
constexpr std::chrono::milliseconds kWorkerWaitAtQuit{250};
// What a quit gives the disk to remove its temporary files, while the workers
// are waited for: an hour's import leaves hundreds of megabytes, seconds on a
// busy disk. What is left goes at the next start, as a killed process's does.
constexpr std::chrono::milliseconds kTemporaryFilesAtQuit = kWorkerWaitAtQuit;

// The sections a page may switch to by notification.
std::optional<std::string_view> openNotificationFor(AppSection section) {
    switch (section) {
        case AppSection::models: return notification::openModels;
        case AppSection::noteTaker: return notification::openNoteTaker;
        case AppSection::vocabulary: return notification::openVocabulary;
        case AppSection::settings: return notification::openSettings;
        default: return std::nullopt;
    }
}

}  // namespace

struct ApplicationCore::Parts {
    std::vector<std::string> arguments;
    std::shared_ptr<desktop::QtTimerScheduler> timers = std::make_shared<desktop::QtTimerScheduler>();
    std::shared_ptr<MainContext> context = std::make_shared<MainContext>(MainContext::qtExecutor(), timers);
    std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>();
    desktop::DesktopBackends backends;
    std::shared_ptr<HotkeyManager> hotkeys;
    std::shared_ptr<PermissionsCenter> permissions;
    std::shared_ptr<CalendarService> calendar;
    std::shared_ptr<ModelStore> models;
    std::shared_ptr<TextInserter> inserter;
    std::shared_ptr<ModelContainer> container;
    std::shared_ptr<sembrel::LinkServer> companion;  // null without a keychain
    std::shared_ptr<AppEnvironment> environment;
    platform::Observable<bool> trayPresent{true};  // the shell writes it, Settings reads it
    // History's and Insights' indexes over the store, shared by every visit.
    std::shared_ptr<pages::StoreIndexes> indexes;
};

StartupReads startStartupReads() {
    StartupReads reads;
    // Nothing touches the store until it is taken; its integrity check goes
    // on after that, and its first write waits for it.
    reads.store = std::async(std::launch::async, [] {
        return std::shared_ptr<ModelContainer>(makeModelContainer(IntegrityCheck::whileReading));
    });
    reads.keychain = std::async(std::launch::async, []() -> std::shared_ptr<sembrel::LinkKeychain> {
        // The first random bytes set up the crypto library (about 5 ms): here,
        // not on the main thread when the phone link is made.
        try {
            sembrel::LinkCrypto::randomData(1);
        } catch (const std::exception&) {
            // The link reports it when it starts.
        }
        try {
            return sembrel::LinkKeychain::system(ombrisonic::applicationSupportDirectory() / "Talvero Vurer");
        } catch (const std::exception&) {
            return nullptr;
        }
    });
    return reads;
}

ApplicationCore::ApplicationCore(std::vector<std::string> arguments, StartupReads reads)
    : parts_(std::make_unique<Parts>()) {
    Parts& p = *parts_;
    p.arguments = std::move(arguments);
    // The public model exports stand in for the catalogue's repositories.
    ombrisonic::PublicModelExports::installRegistryEntries();

    std::shared_future<std::shared_ptr<sembrel::LinkKeychain>> keychain = reads.keychain.share();
    // Only the portals keep a secret (their restore token); the phone link
    // takes the keychain when it is made, below.
    const desktop::DesktopKind kind = desktop::chooseDesktop(desktop::currentDesktopFacts());
    p.backends = desktop::makeDesktopBackends(kind, kind == desktop::DesktopKind::portals ? keychain.get() : nullptr);
    p.hotkeys = std::make_shared<HotkeyManager>(p.backends.hotkeys, p.backends.keyboard, p.timers);
    if (p.backends.setReceiver) p.backends.setReceiver(p.hotkeys.get());

    std::shared_ptr<platform::audio::AudioCaptureSource> capture = platform::audio::makeSoundServerCapture("Talvero Vurer");
    const auto trusted = p.backends.trusted ? p.backends.trusted : std::function<bool()>([] { return false; });
    p.permissions = std::make_shared<PermissionsCenter>(PermissionsCenter::Services{
        [capture] {
            const auto status = capture->status();
            return PermissionsCenter::CaptureAnswer(status.access, status.failure, status.source);
        },
        trusted,
        [&p] { return p.calendar ? static_cast<int>(p.calendar->readAuthorizationStatus()) : 0; },
        // Offered only where a settings program is installed.
        desktop::hasSoundSettings() ? std::function<void()>([] { desktop::openSoundSettings(); }) : nullptr,
        [&p] {
            if (p.calendar) p.calendar->openCalendarSettings();
        },
        p.backends.keyAccess, p.backends.clipboardReach,
        // A stuck sound server holds a worker, never the window.
        [context = std::weak_ptr<MainContext>(p.context)](std::function<void()> job) {
            if (const auto held = context.lock()) held->runOnWorker(std::move(job));
        },
        p.context->executor(), p.timers,
        [capture] {
            const auto status = capture->hear();
            return PermissionsCenter::CaptureAnswer(status.access, status.failure, status.source);
        }});
    // The desktop's answer to a typing request comes later.
    if (p.backends.remoteDesktop) {
        QObject::connect(p.backends.remoteDesktop.get(), &desktop::RemoteDesktopPortal::grantedChanged,
                         [&p] { p.permissions->refreshStatuses(); });
    }
    // The calendar: the .ics files chosen in the open dialog, kept as a setting.
    CalendarService::Services calendar;
    calendar.defaults = p.settings->defaults();
    calendar.storeString = [defaults = p.settings->defaults()](const std::string& key, const std::string& value) {
        defaults->setString(key, value);
    };
    calendar.chooseFiles = ui::calendarFileChooser();
    calendar.statusChanged = [&p](int status) { p.permissions->setCalendar(status); };
    // A large calendar is parsed on a worker, so the window answers meanwhile.
    calendar.runInBackground = [context = std::weak_ptr<MainContext>(p.context)](std::function<void()> job) {
        if (const auto held = context.lock()) held->runOnWorker(std::move(job));
    };
    calendar.postToMain = p.context->executor();
    p.calendar = std::make_shared<CalendarService>(std::move(calendar));
    p.models = ModelStore::create({p.context->executor(), {}, p.timers});

    const std::shared_ptr<Clipboard> clipboard = p.backends.clipboard;
    auto accessibility = std::make_shared<desktop::DesktopAccessibility>(trusted);
    p.inserter = std::make_shared<TextInserter>(TextInserter::Services{
        p.backends.typer, clipboard, accessibility,
        [kind = p.backends.kind] { return desktop::frontmostApplication(kind); }, p.timers,
        [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }});

    AppEnvironment::Services services;
    services.context = p.context;
    services.settings = p.settings;
    services.permissions = p.permissions;
    services.modelStore = p.models;
    services.recorder = std::make_shared<AudioRecorder>(capture);
    services.liveSource = platform::audio::makeSoundServerCapture("Talvero Vurer live listening");
    // The microphone's state follows the server: a server started later, a source plugged in or removed.
    services.watchSoundServer = watchInputDevices;
    services.engine = std::make_shared<TranscriptionEngine>();
    services.hotkeys = p.hotkeys;
    // The phone link: account "mac", named after this computer; start-up
    // starts it when the setting is on.
    if (keychain.get()) {
        sembrel::LinkServerOptions link;
        link.executor = p.context->executor();
        link.keychain = keychain.get();
        p.companion = sembrel::LinkServer::make("mac", std::nullopt, std::move(link));
        services.companion = makeLinkServerPhoneLink(p.companion);
    }
    services.enableLoginItem = [] {
        try {
            setLoginItemEnabled(true);
        } catch (const std::exception&) {
            // Best effort: the setting stays on and the next launch tries again.
        }
    };
    services.insertText = [inserter = p.inserter](const std::string& text, bool enter, bool copyOnly,
                                                  const std::optional<std::string>& target) {
        return inserter->insertText(text, enter, copyOnly, target);
    };
    services.waitForHeldKeys = [inserter = p.inserter] { inserter->waitForHeldKeys(); };
    services.isFrontmostSelf = [inserter = p.inserter] { return inserter->isFrontmostSelf(); };
    services.closeDialogInFront = [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isActiveWindow()) return false;
        dialog->reject();
        return true;
    };
    services.clipboard = clipboard;
    services.accessibility = accessibility;
    services.replaceSelectedText = [accessibility](const std::string& text) {
        return accessibility->replaceSelectedText(text);
    };
    services.notifications = std::make_shared<desktop::DesktopNotifications>("Talvero Vurer");
    // On Wayland the panels are layer-shell overlays where the compositor
    // offers them: as windows, the compositor would hand them the keyboard.
    std::shared_ptr<desktop::WaylandOverlays> overlays;
    if (QGuiApplication::platformName().startsWith("wayland")) overlays = desktop::WaylandOverlays::connect();
    services.hud = makeRecordingPanel(*p.settings, overlays);
    services.liveHUD = makeLivePanel(*p.settings, overlays);
    services.statusHUD = makeStatusPanel(*p.settings, p.timers, std::move(overlays));
    services.playCue = [](SoundFeedback::Cue cue) { SoundFeedback::shared().play(cue); };
    services.frontmostApplication = [kind = p.backends.kind]() -> std::optional<ActiveApplication> {
        const auto front = desktop::frontmostApplication(kind);
        if (!front) return std::nullopt;
        return ActiveApplication{front->identifier, front->identifier};
    };
    p.container = reads.store.get();
    services.container = p.container;
    p.environment = AppEnvironment::make(std::move(services));
    p.indexes = std::make_shared<pages::StoreIndexes>(p.container->mainContext(), pages::DateEnvironment{});

    // The environment hands the manager's presses to itself when it registers the keys:
    // before the window shows, so that a key pressed once it is up is heard.
    p.environment->registerHotkeys();
}

ApplicationCore::~ApplicationCore() {
    // A "Delete everything" under way is left to the next start, so the
    // saves below wait for none of it.
    parts_->container->stopErasing();
    // A recording or transcription under way is kept for the next start.
    parts_->environment->keepWorkForQuit();
    // The store's check is not waited for once nothing is left to save.
    parts_->container->stopIntegrityCheck();
    // Quit ends the event loop whatever is under way. A job still on a
    // worker (a model being loaded) would otherwise run on into the
    // process's exit and its static destructors; the tasks waiting on a
    // timer or a post would never be destroyed. Both are ended here, while
    // everything their locals use is still there. A job that cannot be
    // stopped (loading a model, transcribing a long recording: seconds on a
    // busy machine) is not waited for: what must stay is on disk already, and
    // every store survives a kill, so the process ends around it.
    // The temporary files go meanwhile (an import's copy and pieces): a
    // worker still cutting pieces has its next one refused.
    std::jthread removal(
        [until = std::chrono::steady_clock::now() + kTemporaryFilesAtQuit] { ombrisonic::removeOwnTemporaryFiles(until); });
    const bool ended = parts_->context->endWithin(kWorkerWaitAtQuit);
    removal.join();
    if (!ended) {
        ombrisonic::AppLogger("Application").info("quit: a job still running on a worker ends with the process");
        std::_Exit(0);
    }
    if (parts_->backends.setReceiver) parts_->backends.setReceiver(nullptr);
    if (parts_->companion) parts_->companion->stop();
    // A folder a job made after the removal, before it ended.
    ombrisonic::removeOwnTemporaryFiles();
}

void ApplicationCore::systemAppearanceChanged() {
    parts_->environment->refreshSystemAppearance();
}

// The built pages; the router shows the rest as their titles.
QWidget* ApplicationCore::makePage(Parts& p, AppSection section) {
    ui::PageServices services;
    services.env = p.environment;
    services.context = &p.container->mainContext();
    services.indexes = p.indexes;
    services.calendar = p.calendar;
    services.companion = p.companion;
    services.requestAccessibility = p.backends.requestKeyAccess;
    services.trayPresent = &p.trayPresent;
    services.select = [](AppSection target) {
        const std::optional<std::string_view> name = openNotificationFor(target);
        if (name) NotificationCenter::defaultCenter().post(*name);
    };
    services = ui::withEnvironmentOperations(ui::withDefaultDialogs(std::move(services)));
    // Through the desktop's clipboard, which says when it did not take the text.
    services.copyToClipboard = [clipboard = p.backends.clipboard, alert = services.alert](const QString& text) {
        if (clipboard->writeText(text.toStdString())) return;
        alert(QApplication::activeWindow(), QString::fromUtf8(pages::notCopiedTitle.data(), pages::notCopiedTitle.size()),
              QString::fromUtf8(pages::notCopiedMessage.data(), pages::notCopiedMessage.size()));
    };
    switch (section) {
        case AppSection::home: return ui::makeHomePage(services);
        case AppSection::history: return ui::makeHistoryPage(services);
        case AppSection::insights: return ui::makeInsightsPage(services);
        case AppSection::vocabulary: return ui::makeVocabularyPage(services);
        case AppSection::style: return ui::makeStylePage(services);
        case AppSection::models: return ui::makeModelsPage(services);
        case AppSection::settings: return ui::makeSettingsPage(services);
        case AppSection::transcribe: return ui::makeTranscribePage(services);
        case AppSection::noteTaker: return ui::makeNoteTakerPage(services);
        case AppSection::calendar: return ui::makeCalendarPage(services);
        default: return nullptr;
    }
}

ui::ShellContext ApplicationCore::shellContext() const {
    Parts& p = *parts_;
    AppEnvironment& env = *p.environment;
    ui::ShellContext c = ui::shellContextOver(*p.settings, *p.models, *p.permissions, NotificationCenter::defaultCenter(),
                                              p.timers, env.state, env.isLiveListening, env.liveStatus,
                                              env.appearanceVersion);
    c.arguments = p.arguments;
    c.hotkeys = p.hotkeys;
    c.liveStartProblem = &env.liveStartProblem;
    c.trayPresent = &p.trayPresent;

    pages::ShellOperations& ops = c.operations;
    ops = pages::environmentOperations(p.environment);
    ops.requestKeyTrust = p.backends.requestKeyAccess;
    ops.openWebAddress = [](const std::string& address, std::function<void()> notOpened) {
        ui::openWebAddress(address, std::move(notOpened));
    };
    ops.copyText = [](const std::string& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(QString::fromStdString(text));
    };
    ops.quit = [] { ui::quitApplication(); };
    c.makePage = [&p](AppSection section) { return makePage(p, section); };
    return c;
}

}  // namespace talvero::app
