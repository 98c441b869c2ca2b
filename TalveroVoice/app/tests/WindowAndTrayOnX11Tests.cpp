// The window and the tray as a desktop user meets them on X11 with openbox
// and a tray: Quit from the tray menu ends the application whatever is open
// (the first-run guide, a recording), and the guide comes back at the next
// start; the guide opens centred over the window; "Open" and a second start
// bring a minimised window back; a tray
// that starts after the application gets its icon, and one that stops
// answering leaves the window and the dictation key answering, and a quit
// while Qt still waits on a tray watcher that answers nothing does not wait
// for it; the window opens inside
// the screen's work area on small laptop screens; a live start that cannot
// happen says why. The tray menu is opened with the pointer on the icon
// and worked with the keyboard, as a user would.
// Before Qt's headers, whose keywords would clash with the core's signals.
#include "talvero/SettingsStore.h"

#include "AccessibleView.h"
#include "Microphone.h"
#include "RunningApplication.h"
#include "UserHome.h"
#include "Waiting.h"
#include "X11Desktop.h"
#include "TrayHost.h"
#include "TrayMenu.h"
#include "X11Session.h"
#include "X11WindowWaits.h"

#include "FakeTrayWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

using apptest::kStartDeadline;
using apptest::kStepDeadline;
using apptest::waitUntil;
using apptest::WindowState;

constexpr int kKeyEscape = 1;  // evdev

std::string busAddress(const apptest::X11Desktop& desktop) {
    return desktop.environment().at("DBUS_SESSION_BUS_ADDRESS");
}

using apptest::chooseInTrayMenu;
using apptest::kLiveItem;
using apptest::kOpenItem;
using apptest::kQuitItem;
using apptest::startTray;

// The process ended by itself (no signal) with success: a sanitizer's
// report (a leak at exit included) or a crash turns the code to another.
::testing::AssertionResult endedByItself(apptest::RunningApplication& app) {
    auto ended = app.waitForExit();
    if (!ended) return ended << "\n" << app.log();
    if (app.status() == std::optional<int>(0)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "ended with " << app.statusText() << "\n" << app.log();
}

// Saves what the screen shows when TV_WINDOW_SHOTS names a folder (for review; no test reads it).
void keepShot(const apptest::X11Desktop& desktop, const std::string& name) {
    const char* folder = std::getenv("TV_WINDOW_SHOTS");
    if (!folder || !*folder) return;
    std::filesystem::create_directories(folder);
    const std::string command = "ffmpeg -loglevel error -y -f x11grab -i " + desktop.display() + " -frames:v 1 '" +
                                std::string(folder) + "/" + name + ".png'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// ---- Quit, the window's place, the guide's return -------------------------

struct QuitCase {
    const char* name;
    const char* screen;
    bool guideOpen;  // a new user: the first-run guide is up
    bool recording;  // the dictation key is held down while quitting
};

class QuitOnX11 : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitOnX11, QuitFromTheTrayEndsTheApplicationAndTheWindowFitsTheScreen) {
    const QuitCase& c = GetParam();
    apptest::X11Session session({.desktop = {.screen = std::string(c.screen), .windowManager = true},
                                 .tray = true,
                                 .home = {.guideFinished = !c.guideOpen}});
    ASSERT_TRUE(session.ready());
    apptest::X11Desktop& desktop = session.desktop();
    const apptest::X11Windows windows(desktop.display());
    {
        ASSERT_TRUE(session.start());
        apptest::RunningApplication& app = session.app();
        unsigned long window = 0;
        ASSERT_TRUE(apptest::waitForMainWindow(windows, app.pid(), window));
        if (c.guideOpen) {
            ASSERT_TRUE(waitUntil([&] { return windows.dialogWindow(app.pid()) != 0; }, kStepDeadline, "the guide"));
        }
        // Inside the work area (the screen less the tray's strip), title bar and borders counted.
        const apptest::Rect area = windows.workArea();
        ASSERT_TRUE(waitUntil([&] { return area.contains(windows.frame(window)); }, kStepDeadline,
                              "the window's frame inside the work area " + area.text(),
                              [&] {
                                  return "frame " + windows.frame(window).text() + ", window " +
                                         windows.geometry(window).text();
                              }));
        keepShot(desktop, std::string("quit-") + c.name);
        if (c.recording) {
            app.press(apptest::UserKey::rightCtrl());
            ASSERT_TRUE(app.waitForLog("dictation: recording started"));
        }
        ASSERT_TRUE(chooseInTrayMenu(desktop, windows, app.pid(), kQuitItem));
        EXPECT_TRUE(endedByItself(app));
        if (c.recording) app.release(apptest::UserKey::rightCtrl());
    }
    if (!c.guideOpen) return;
    // The guide was not finished: it greets the user again.
    ASSERT_TRUE(session.start());
    apptest::RunningApplication& again = session.app();
    EXPECT_TRUE(waitUntil([&] { return windows.dialogWindow(again.pid()) != 0; }, kStepDeadline, "the guide again"));
}

INSTANTIATE_TEST_SUITE_P(
    StatesAndScreens, QuitOnX11,
    ::testing::Values(QuitCase{"GuideOpenOn1366x768", "1366x768", true, false},
                      QuitCase{"GuideOpenOn1280x720", "1280x720", true, false},
                      QuitCase{"NothingOpenOn1920x1080", "1920x1080", false, false},
                      QuitCase{"NothingOpenOn1280x720", "1280x720", false, false},
                      QuitCase{"RecordingOn1366x768", "1366x768", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The guide's place ----------------------------------------------------

struct GuideCase {
    const char* name;
    const char* screen;
    bool windowManager;
    bool tray;        // a panel reserving a strip along the top
    bool moveWindow;  // then the user drags the window elsewhere
};

class GuideOnX11 : public ::testing::TestWithParam<GuideCase> {};

// The guide's frame centred on the window's frame: within a few pixels, since
// a manager may draw a dialog's title bar thinner than a main window's.
bool centredOn(const apptest::Rect& guide, const apptest::Rect& window) {
    constexpr int kSlack = 6;
    return std::abs((guide.x * 2 + guide.width) - (window.x * 2 + window.width)) <= 2 * kSlack &&
           std::abs((guide.y * 2 + guide.height) - (window.y * 2 + window.height)) <= 2 * kSlack;
}

// A new user's first start: the guide opens centred over the main window,
// both inside the work area, with or without a window manager, on laptop and
// desktop screens; moved, the window takes the guide along.
TEST_P(GuideOnX11, TheGuideOpensCentredOverTheWindowAndBothStayOnTheScreen) {
    const GuideCase& c = GetParam();
    apptest::X11Session session({.desktop = {.screen = std::string(c.screen), .windowManager = c.windowManager},
                                 .tray = c.tray,
                                 .home = {.guideFinished = false}});
    ASSERT_TRUE(session.ready());
    apptest::X11Desktop& desktop = session.desktop();
    const apptest::X11Windows windows(desktop.display());
    ASSERT_TRUE(session.start());
    apptest::RunningApplication& app = session.app();
    unsigned long window = 0;
    unsigned long guide = 0;
    ASSERT_TRUE(apptest::waitForMainWindow(windows, app.pid(), window));
    ASSERT_TRUE(waitUntil([&] { return (guide = windows.dialogWindow(app.pid())) != 0 && windows.viewable(guide); },
                          kStepDeadline, "the guide"));
    const auto frames = [&] { return "window " + windows.frame(window).text() + ", guide " + windows.frame(guide).text(); };
    const auto placed = [&] {
        const apptest::Rect area = windows.workArea();
        const apptest::Rect main = windows.frame(window);
        const apptest::Rect sheet = windows.frame(guide);
        return area.contains(main) && area.contains(sheet) && centredOn(sheet, main);
    };
    EXPECT_TRUE(waitUntil(placed, kStepDeadline, "the guide centred over the window, both in " + windows.workArea().text(),
                          frames));
    keepShot(desktop, std::string("guide-") + c.name);
    if (!c.moveWindow) return;
    const apptest::Rect area = windows.workArea();
    const apptest::Rect before = windows.frame(window);
    windows.move(window, area.x + area.width - before.width - 20, area.y + area.height - before.height - 10);
    EXPECT_TRUE(waitUntil([&] { return windows.frame(window).x != before.x && placed(); }, kStepDeadline,
                          "the guide centred over the moved window", frames));
    keepShot(desktop, std::string("guide-") + c.name + "-moved");
}

INSTANTIATE_TEST_SUITE_P(
    ScreensAndDesktops, GuideOnX11,
    ::testing::Values(GuideCase{"Openbox1920x1080", "1920x1080", true, false, true},
                      GuideCase{"OpenboxWithPanel1366x768", "1366x768", true, true, false},
                      GuideCase{"Openbox1280x720", "1280x720", true, false, false},
                      GuideCase{"Bare1920x1080", "1920x1080", false, false, true},
                      GuideCase{"Bare1024x768", "1024x768", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A minimised window comes back ----------------------------------------

struct RestoreCase {
    const char* name;
    bool guideOpen;
    bool secondStart;  // else the tray's "Open"
};

class RestoreOnX11 : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreOnX11, AMinimisedWindowComesBackNormalAndActive) {
    const RestoreCase& c = GetParam();
    apptest::X11Session session({.tray = true, .home = {.guideFinished = !c.guideOpen}});
    ASSERT_TRUE(session.ready());
    apptest::X11Desktop& desktop = session.desktop();
    const apptest::X11Windows windows(desktop.display());
    ASSERT_TRUE(session.start());
    apptest::RunningApplication& app = session.app();
    unsigned long window = 0;
    ASSERT_TRUE(apptest::waitForMainWindow(windows, app.pid(), window));
    unsigned long guide = 0;
    if (c.guideOpen) {
        ASSERT_TRUE(waitUntil([&] { return (guide = windows.dialogWindow(app.pid())) != 0; }, kStepDeadline, "guide"));
    }
    ASSERT_TRUE(waitUntil([&] { return windows.state(window) == WindowState::normal; }, kStepDeadline, "shown"));
    windows.minimise(window);
    ASSERT_TRUE(waitUntil([&] { return windows.state(window) == WindowState::iconic && !windows.viewable(window); },
                          kStepDeadline, "the window minimised"));

    if (c.secondStart) {
        apptest::RunningApplication second(desktop, session.home(), session.microphone());
        ASSERT_TRUE(second.waitForExit()) << second.log();
        EXPECT_EQ(second.status(), std::optional<int>(0)) << second.log();
    } else {
        ASSERT_TRUE(chooseInTrayMenu(desktop, windows, app.pid(), kOpenItem));
    }
    EXPECT_TRUE(waitUntil([&] { return windows.state(window) == WindowState::normal && windows.viewable(window); },
                          kStepDeadline, "the window back, not minimised",
                          [&] { return "state " + std::to_string(static_cast<int>(windows.state(window))); }));
    const unsigned long focused = c.guideOpen ? guide : window;
    EXPECT_TRUE(waitUntil([&] { return windows.activeWindow() == focused; }, kStepDeadline,
                          c.guideOpen ? "the guide active" : "the window active"));
    if (c.guideOpen) EXPECT_TRUE(windows.viewable(guide));
    EXPECT_EQ(windows.mainWindow(app.pid()), window);  // the same window, not another
}

INSTANTIATE_TEST_SUITE_P(
    WaysBack, RestoreOnX11,
    ::testing::Values(RestoreCase{"TrayOpen", false, false}, RestoreCase{"SecondStart", false, true},
                      RestoreCase{"TrayOpenWithTheGuide", true, false},
                      RestoreCase{"SecondStartWithTheGuide", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A tray that comes late -----------------------------------------------

TEST(TrayOnX11, AnXembedTrayThatStartsLateGetsTheIconAndGetsItAgainAfterARestart) {
    apptest::X11Session session;
    ASSERT_TRUE(session.ready());
    apptest::X11Desktop& desktop = session.desktop();
    const apptest::X11Windows windows(desktop.display());
    ASSERT_TRUE(session.start());
    apptest::RunningApplication& app = session.app();
    EXPECT_EQ(windows.trayIcon(app.pid()), 0u);

    auto tray = startTray(desktop);  // the panel starts after the application
    EXPECT_TRUE(waitUntil([&] { return windows.trayIcon(app.pid()) != 0; }, kStepDeadline, "the icon in the tray"));
    keepShot(desktop, "tray-arrived-late");
    tray.reset();  // the panel quits
    tray = startTray(desktop);  // and comes back
    EXPECT_TRUE(waitUntil([&] { return windows.trayIcon(app.pid()) != 0; }, kStepDeadline, "the icon again"));
    // And the menu of the icon it got works.
    ASSERT_TRUE(chooseInTrayMenu(desktop, windows, app.pid(), kQuitItem));
    EXPECT_TRUE(endedByItself(app));
}

// The window manager holds the keyboard for a moment after a minimise or a
// desktop switch: a menu opened from the icon meanwhile takes the keys once
// it lets go, and its items are chosen by keyboard.
TEST(TrayOnX11, AMenuOpenedWhileAnotherProgramHoldsTheKeyboardTakesTheKeysOnceFreed) {
    apptest::X11Session session({.tray = true});
    ASSERT_TRUE(session.ready());
    apptest::X11Desktop& desktop = session.desktop();
    const apptest::X11Windows windows(desktop.display());
    ASSERT_TRUE(session.start());
    apptest::RunningApplication& app = session.app();
    unsigned long icon = 0;
    ASSERT_TRUE(apptest::waitForTrayIcon(windows, app.pid(), icon));

    auto held = windows.holdKeyboard();
    ASSERT_TRUE(held);
    windows.click(icon, 1);
    ASSERT_TRUE(waitUntil([&] { return windows.popupMenu(app.pid()) != 0; }, kStepDeadline, "the tray menu"));
    held.reset();
    ASSERT_TRUE(waitUntil([&] { return windows.keyboardGrabbed(); }, kStepDeadline, "the menu taking the keys"));
    constexpr int kKeyUp = 103;  // evdev: from the first item up to the last, Quit
    constexpr int kKeyEnter = 28;
    for (const int key : {kKeyUp, kKeyEnter}) {
        desktop.key(key, true);
        desktop.key(key, false);
    }
    EXPECT_TRUE(endedByItself(app));
}

TEST(TrayOnX11, AStatusNotifierHostThatStartsLateGetsTheItem) {
    apptest::X11Session session({.desktop = {.screen = "1280x720", .windowManager = true}});
    ASSERT_TRUE(session.ready());
    apptest::X11Desktop& desktop = session.desktop();
    ASSERT_TRUE(session.start());
    apptest::RunningApplication& app = session.app();
    {
        // A panel whose watcher comes first and whose host registers a moment later.
        tvtest::FakeTrayWatcher watcher(busAddress(desktop), /*hostRegistered=*/false);
        ASSERT_TRUE(watcher.ready());
        watcher.registerHost();
        EXPECT_TRUE(waitUntil([&] { return !watcher.items().isEmpty(); }, kStepDeadline, "the item registered"))
            << app.log();
    }
    // The panel restarts: the new watcher gets the item again.
    tvtest::FakeTrayWatcher again(busAddress(desktop));
    ASSERT_TRUE(again.ready());
    EXPECT_TRUE(waitUntil([&] { return !again.items().isEmpty(); }, kStepDeadline, "the item registered again"));
}

// The panel restarts while the application is stopped for a moment (a busy
// machine): the new tray owns the selection by the time the application hears
// the old one went, with the same window numbers (the server hands a client
// the ids the last run of the same program had). It is a new tray all the
// same: the icon shows there, and after a host of the other kind came and
// went, in the tray that comes next.
TEST(TrayOnX11, ATrayRestartedWhileTheApplicationWasStoppedIsFollowedAfter) {
    apptest::X11Session session({.desktop = {.screen = "1280x720", .windowManager = true}});
    ASSERT_TRUE(session.ready());
    apptest::X11Desktop& desktop = session.desktop();
    const apptest::X11Windows windows(desktop.display());
    auto trayer = startTray(desktop);  // restarted below
    ASSERT_TRUE(session.start());
    apptest::RunningApplication& app = session.app();
    ASSERT_TRUE(waitUntil([&] { return windows.trayIcon(app.pid()) != 0; }, kStepDeadline, "the icon"));
    const unsigned long first = windows.traySelectionOwner();

    app.signal(SIGSTOP);
    // What makes it a case: no number tells this tray from the last. The
    // server hands out the lowest free client slot, so another connection
    // made meanwhile (a busy machine) gives the new tray other numbers: such
    // a start is no case, and the tray is started again.
    for (int start = 0; start < 10; ++start) {
        trayer.reset();
        trayer = startTray(desktop);
        ASSERT_TRUE(waitUntil([&] { return windows.traySelectionOwner() != 0; }, kStepDeadline, "the new tray"));
        if (windows.traySelectionOwner() == first) break;
    }
    ASSERT_EQ(windows.traySelectionOwner(), first) << "no tray start got the last one's numbers";
    app.signal(SIGCONT);
    ASSERT_TRUE(waitUntil([&] { return windows.trayIcon(app.pid()) != 0; }, kStepDeadline, "the icon in the new tray"))
        << app.log();

    trayer.reset();
    QString item;
    {
        tvtest::FakeTrayWatcher host(busAddress(desktop));
        ASSERT_TRUE(host.ready());
        ASSERT_TRUE(waitUntil([&] { return !host.items().isEmpty(); }, kStepDeadline, "the item")) << app.log();
        item = tvtest::FakeTrayWatcher::serviceOf(host.items().at(0));
    }
    // The next tray comes once the application has seen the host go (it takes its item off the bus).
    const QString probe = "tray-restart-probe";
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(busAddress(desktop)), probe);
        ASSERT_TRUE(waitUntil([&] { return !bus.interface()->isServiceRegistered(item).value(); }, kStepDeadline,
                              "the item gone with its host"));
    }
    QDBusConnection::disconnectFromBus(probe);
    trayer = startTray(desktop);
    ASSERT_TRUE(waitUntil([&] { return windows.trayIcon(app.pid()) != 0; }, kStepDeadline, "the icon in the tray after"))
        << app.log();
    app.signal(SIGTERM);
    EXPECT_TRUE(endedByItself(app));
}

// ---- A tray of the other kind ---------------------------------------------

// The panel is replaced by one with the other kind of tray, and back: each
// shows the icon once, and a click on it opens the menu.
TEST(TrayOnX11, TheIconFollowsATrayReplacedByOneOfTheOtherKind) {
    for (const bool xembedFirst : {true, false}) {
        SCOPED_TRACE(xembedFirst ? "XEmbed tray first" : "StatusNotifierItem host first");
        apptest::X11Desktop desktop({.screen = "1280x720", .windowManager = true});
        ASSERT_TRUE(desktop.ready()) << desktop.problem();
        const apptest::X11Windows windows(desktop.display());
        apptest::Microphone microphone;
        ASSERT_TRUE(microphone.ready());
        const apptest::UserHome home;
        std::unique_ptr<apptest::ChildProcess> trayer;
        std::unique_ptr<tvtest::FakeTrayWatcher> host;
        if (xembedFirst) {
            trayer = startTray(desktop);
        } else {
            host = std::make_unique<tvtest::FakeTrayWatcher>(busAddress(desktop));
        }
        apptest::RunningApplication app(desktop, home, microphone);
        ASSERT_TRUE(app.waitUntilReady());
        for (int change = 0; change < 3; ++change) {
            const bool xembed = (change % 2 == 0) == xembedFirst;
            SCOPED_TRACE("tray " + std::to_string(change + 1) + (xembed ? ": XEmbed" : ": StatusNotifierItem"));
            if (change > 0) {
                trayer.reset();
                host.reset();
                if (xembed) {
                    trayer = startTray(desktop);
                } else {
                    host = std::make_unique<tvtest::FakeTrayWatcher>(busAddress(desktop));
                }
            }
            if (xembed) {
                ASSERT_TRUE(waitUntil([&] { return windows.trayIcon(app.pid()) != 0; }, kStepDeadline, "the icon"))
                    << app.log();
                EXPECT_EQ(windows.trayIcons(app.pid()).size(), 1u);
                windows.click(windows.trayIcon(app.pid()), 1);
            } else {
                ASSERT_TRUE(host->ready());
                ASSERT_TRUE(waitUntil([&] { return !host->items().isEmpty(); }, kStepDeadline, "the item"))
                    << app.log();
                EXPECT_TRUE(host->alive(0));
                for (int i = 1; i < host->items().size(); ++i) {
                    EXPECT_EQ(host->items().at(i), host->items().at(0)) << "a second item";
                }
                host->activate(0, 20, 12);
            }
            ASSERT_TRUE(waitUntil([&] { return windows.popupMenu(app.pid()) != 0; }, kStepDeadline, "the menu"));
            desktop.key(kKeyEscape, true);
            desktop.key(kKeyEscape, false);
            ASSERT_TRUE(waitUntil([&] { return windows.popupMenu(app.pid()) == 0; }, kStepDeadline, "the menu closed"));
        }
        EXPECT_EQ(app.recordingsStarted(), 0);
        app.signal(SIGTERM);
        EXPECT_TRUE(endedByItself(app));
    }
}

// A panel that hangs: its watcher answered whether a host is there, then
// never again. A main thread waiting on it would sit out the bus's 25 s
// time-out; the application's window and its dictation key answer at once.
TEST(TrayOnX11, APanelThatStopsAnsweringLeavesTheWindowAndTheKeyAnswering) {
    // Well within the bus's time-out, far beyond an idle application's answer.
    constexpr auto kAtOnce = std::chrono::seconds(12);
    apptest::X11Desktop desktop({.screen = "1280x720", .windowManager = true});
    ASSERT_TRUE(desktop.ready()) << desktop.problem();
    apptest::AccessibleView view(desktop);
    ASSERT_TRUE(view.ready()) << view.problem();
    apptest::TrayHost panel(desktop, apptest::TrayHost::Kind::hung);
    ASSERT_TRUE(panel.waitUntilReady());
    apptest::Microphone microphone;
    ASSERT_TRUE(microphone.ready());
    const apptest::UserHome home;
    apptest::RunningApplication app(desktop, home, microphone, {{}, view.environment()});
    ASSERT_TRUE(app.waitUntilReady());
    // The application has asked the panel what it will never answer; while that call waits:
    ASSERT_TRUE(waitUntil([&] { return !panel.unanswered().empty(); }, kStepDeadline, "a call the panel leaves"))
        << panel.describe();
    // A click on Settings (made again while the window's widgets are still being published) opens it.
    EXPECT_TRUE(waitUntil([&] { return static_cast<bool>(view.press(app.pid(), "Settings")) &&
                                       view.shows(app.pid(), "Quick start"); },
                          kAtOnce, "Settings to open", [&] { return view.describe(app.pid()); }));
    const int started = app.logCount("dictation: recording started");
    app.press(apptest::UserKey::rightCtrl());
    EXPECT_TRUE(app.waitForLog("dictation: recording started", started + 1, kAtOnce)) << app.log();
    app.release(apptest::UserKey::rightCtrl());
}

// An XEmbed tray beside a panel whose tray watcher answers nothing: Qt's
// first tray question waits on that watcher until the bus's 25 s time-out.
// A quit meanwhile ends the application well before it.
TEST(TrayOnX11, AQuitWhileQtStillWaitsOnAHungTrayWatcherDoesNotWaitForIt) {
    // Half the bus's time-out: a quit that waited for the question would end after it.
    constexpr auto kBeforeTheTimeOut = std::chrono::seconds(12);
    apptest::X11Desktop desktop({.screen = "1280x720", .windowManager = true});
    ASSERT_TRUE(desktop.ready()) << desktop.problem();
    auto tray = startTray(desktop);
    tvtest::FakeTrayWatcher watcher(busAddress(desktop));
    ASSERT_TRUE(watcher.ready());
    watcher.hangAfter(0, [](const QString&) {});
    apptest::Microphone microphone;
    ASSERT_TRUE(microphone.ready());
    const apptest::UserHome home;
    apptest::RunningApplication app(desktop, home, microphone);
    ASSERT_TRUE(app.waitUntilReady());
    ASSERT_TRUE(app.waitForLog("tray: an XEmbed tray; Qt has not answered yet")) << app.log();
    app.signal(SIGTERM);
    ASSERT_TRUE(app.waitForExit(kBeforeTheTimeOut)) << app.log();
    EXPECT_EQ(app.status(), std::optional<int>(0)) << app.statusText() << "\n" << app.log();
}

// ---- Live listening that cannot start -------------------------------------

// The desktop's notification service: keeps each notification's title and body.
class NotificationService final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "Notify") return false;
        const auto arguments = message.arguments();
        titles.push_back(arguments.value(3).toString());
        bodies.push_back(arguments.value(4).toString());
        connection.send(message.createReply(QVariant::fromValue(uint(titles.size()))));
        return true;
    }
    QStringList titles;
    QStringList bodies;
};

TEST(LiveListeningOnX11, StartingItFromTheTrayWithNoModelSaysWhyAndWhatToDo) {
    apptest::X11Desktop desktop({.screen = "1366x768", .windowManager = true});
    ASSERT_TRUE(desktop.ready()) << desktop.problem();
    const apptest::X11Windows windows(desktop.display());
    const auto tray = startTray(desktop);
    NotificationService notifications;
    const QString connection = "live-notifications";
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(busAddress(desktop)), connection);
    ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/Notifications", &notifications) &&
                bus.registerService("org.freedesktop.Notifications"));
    apptest::Microphone microphone;
    ASSERT_TRUE(microphone.ready());
    const apptest::UserHome home({.modelInstalled = false});
    {
        apptest::RunningApplication app(desktop, home, microphone);
        ASSERT_TRUE(app.waitUntilReady());
        ASSERT_TRUE(chooseInTrayMenu(desktop, windows, app.pid(), kLiveItem));
        EXPECT_TRUE(app.waitForLog("live listening: not started (Model missing)"));
        ASSERT_TRUE(waitUntil([&] { return !notifications.titles.isEmpty(); }, kStepDeadline, "a notification"));
        EXPECT_EQ(notifications.titles.front(), "Live listening did not start");
        EXPECT_TRUE(notifications.bodies.front().contains("Install a speech model"));
        EXPECT_TRUE(notifications.bodies.front().contains("Models")) << notifications.bodies.front().toStdString();
        keepShot(desktop, "live-not-started-home");
        app.signal(SIGTERM);
        ASSERT_TRUE(app.waitForExit());
    }
    // Stored off: the next start does not try again by itself.
    bool liveMode = true;
    home.editSettings([&](talvero::SettingsStore& settings) { liveMode = settings.liveModeEnabled.get(); });
    EXPECT_FALSE(liveMode);
    bus.unregisterService("org.freedesktop.Notifications");
    QDBusConnection::disconnectFromBus(connection);
}

}  // namespace
