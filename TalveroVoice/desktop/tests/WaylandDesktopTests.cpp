// Dictation's desktop side on real Wayland desktops, headless. On KWin with
// the freedesktop portal and KDE's backend: a key the user assigns in the
// desktop's shortcut settings (written through KGlobalAccel, as the settings
// module does) and presses on the compositor's keyboard (the portal's remote
// keyboard, driven by another client as the user's hands) reaches the
// shortcut manager, in this launch and the next; asking for typing access
// opens the typing session; typed text arrives exactly in a Wayland text
// field, and text the layout cannot type is on the clipboard while the field
// keeps the focus (pasted into it by the user), as is text dictated just as
// the portal's backend dies, which is never reported as typed. On weston,
// which has no portal: every shortcut says what to use instead and the
// clipboard does not claim to work.
#include <gtest/gtest.h>

#include "talvero/HotkeyManager.h"
#include "talvero/TextInsertion.h"
#include "talvero/desktop/DesktopAccessibility.h"
#include "talvero/desktop/DesktopBackends.h"
#include "talvero/desktop/KeyboardLayout.h"
#include "talvero/desktop/PortalHotkeyBackend.h"
#include "talvero/desktop/QtTimerScheduler.h"
#include "talvero/desktop/RemoteDesktopPortal.h"
#include "talvero/desktop/WaylandSeat.h"

#include "sembrel/LinkKeychain.h"

#include <TestSupport.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include "PortalRequest.h"
#include "PortalUserKeyboard.h"
#include "WaylandSession.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <thread>

#include <csignal>

namespace {

namespace portal = talvero::desktop::portal;
using desktoptest::UserKeyboard;
using desktoptest::WaylandSession;
using talvero::HotkeyManager;
using talvero::InsertionOutcome;
using talvero::ShortcutAction;

constexpr int waitMs = 30000;

// What KDE's shortcut settings do when the user gives an action a key:
// KGlobalAccel's foreign-shortcut call for the component and action.
void assignKeyInDesktopSettings(const WaylandSession& session, const QString& action, int qtKey) {
    const QDBusConnection bus = QDBusConnection::connectToBus(session.busAddress(), "the desktop's settings");
    QDBusMessage call = QDBusMessage::createMethodCall("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel",
                                                       "setForeignShortcut");
    const QString component = talvero::desktop::PortalHotkeyBackend::sessionToken;
    call << QStringList{component, action, component, action} << QVariant::fromValue(QList<int>{qtKey});
    const QDBusMessage reply = QDBusConnection(bus).call(call);
    QDBusConnection::disconnectFromBus("the desktop's settings");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

// KDE's portal backend dies (as when it crashes); the bus starts it again on
// the next call. Its process was started by the session's bus. Returns once
// the bus has dropped it, before this process's event loop has run again:
// the application has not heard of it yet, as when a dictation ends just then.
void killKdeBackend(const WaylandSession& session) {
    const QString backend = "org.freedesktop.impl.portal.desktop.kde";
    const QDBusConnection bus = QDBusConnection::connectToBus(session.busAddress(), "the backend's end");
    const auto pid = bus.interface()->servicePid(backend);
    ASSERT_TRUE(pid.isValid()) << pid.error().message().toStdString();
    ::kill(static_cast<pid_t>(pid.value()), SIGKILL);
    const QDeadlineTimer deadline(waitMs);
    while (bus.interface()->isServiceRegistered(backend).value() && !deadline.hasExpired()) QThread::msleep(10);
    EXPECT_FALSE(bus.interface()->isServiceRegistered(backend).value());
    QDBusConnection::disconnectFromBus("the backend's end");
}

// One launch of the application's shortcut side: its own bus connection.
struct Launch {
    Launch(const WaylandSession& session, int number)
        : name(QString("launch %1").arg(number)),
          backend(std::make_shared<talvero::desktop::PortalHotkeyBackend>(
              QDBusConnection::connectToBus(session.busAddress(), name),
              [this](const std::string& line) { log.push_back(line); })),
          manager(std::make_unique<HotkeyManager>(backend, backend,
                                                  std::make_shared<talvero::desktop::QtTimerScheduler>())) {
        backend->setReceiver(manager.get());
        manager->onPress = [this](ShortcutAction action) { reports.emplace_back(action, true); };
        manager->onRelease = [this](ShortcutAction action) { reports.emplace_back(action, false); };
        manager->registerAll({});
    }
    ~Launch() {
        manager.reset();
        backend.reset();
        QDBusConnection::disconnectFromBus(name);
    }
    std::string dictationKeys() const {
        const auto& bindings = manager->desktopBindings.get();
        const auto found = bindings.find(ShortcutAction::dictation);
        return found != bindings.end() && found->second.answered ? found->second.keys : std::string("(no answer)");
    }

    // Whether the portal's answer since the log was last cleared bound `keys` to `shortcutID`.
    bool logSaysBound(const std::string& shortcutID, const std::string& keys) const {
        const std::string bound = shortcutID + " " + keys;
        return std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.starts_with("desktop portal: shortcuts bound: ") && line.find(bound) != std::string::npos;
        });
    }

    QString name;
    std::vector<std::string> log;  // what the shortcut side logged
    std::shared_ptr<talvero::desktop::PortalHotkeyBackend> backend;
    std::unique_ptr<HotkeyManager> manager;
    std::vector<std::pair<ShortcutAction, bool>> reports;
};

::testing::AssertionResult waitForLine(QProcess& process, const QByteArray& line, QByteArray& seen) {
    const bool shown = QTest::qWaitFor(
        [&] {
            process.waitForReadyRead(50);
            seen += process.readAllStandardOutput();
            return seen.endsWith(line + "\n");
        },
        waitMs);
    if (shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window printed: " << seen.toStdString();
}

TEST(WaylandDesktopTest, AKeyAssignedInKdesSettingsStartsAndStopsDictationNowAndAtTheNextLaunch) {
    WaylandSession session;
    ASSERT_TRUE(session.ready()) << session.problem();
    UserKeyboard keyboard(session);
    ASSERT_TRUE(keyboard.ready());

    // Right Ctrl cannot be bound: dictation asks for Alt+Space, which KDE binds at once.
    auto first = std::make_unique<Launch>(session, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->dictationKeys() == "Alt+Space"; }, waitMs)) << first->dictationKeys();

    // The user gives dictation Ctrl+Shift+F8 in the desktop's settings.
    assignKeyInDesktopSettings(session, "key49-mod2048", (Qt::CTRL | Qt::SHIFT | Qt::Key_F8).toCombined());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->dictationKeys() == "Ctrl+Shift+F8"; }, waitMs))
        << first->dictationKeys();
    const std::vector<int> ctrlShiftF8 = {KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_F8};
    // Starts, then stops once the start was heard, a hand's moment later: a
    // press right after a release is taken for the desktop's echo of it.
    const auto pressToStartAndStop = [&](Launch& launch) {
        keyboard.press(ctrlShiftF8);
        ASSERT_TRUE(QTest::qWaitFor([&] { return launch.reports.size() >= 2; }, waitMs)) << launch.reports.size();
        QTest::qWait(100);
        keyboard.press(ctrlShiftF8);
    };
    pressToStartAndStop(*first);
    const std::vector<std::pair<ShortcutAction, bool>> startAndStop = {{ShortcutAction::dictation, true},
                                                                       {ShortcutAction::dictation, false},
                                                                       {ShortcutAction::dictation, true},
                                                                       {ShortcutAction::dictation, false}};
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->reports.size() >= 4; }, waitMs)) << first->reports.size();
    EXPECT_EQ(first->reports, startAndStop);

    // The portal's backend restarts: the session is made again and the key still works.
    first->log.clear();
    killKdeBackend(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->logSaysBound("key49-mod2048", "Ctrl+Shift+F8"); }, waitMs));
    EXPECT_EQ(first->dictationKeys(), "Ctrl+Shift+F8");
    keyboard.reopen();
    ASSERT_TRUE(keyboard.ready());
    first->reports.clear();
    pressToStartAndStop(*first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->reports.size() >= 4; }, waitMs)) << first->reports.size();
    EXPECT_EQ(first->reports, startAndStop);
    first.reset();

    auto next = std::make_unique<Launch>(session, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return next->dictationKeys() == "Ctrl+Shift+F8"; }, waitMs))
        << next->dictationKeys();
    pressToStartAndStop(*next);
    ASSERT_TRUE(QTest::qWaitFor([&] { return next->reports.size() >= 4; }, waitMs)) << next->reports.size();
    EXPECT_EQ(next->reports, startAndStop);
}

TEST(WaylandDesktopTest, TypedTextArrivesExactlyAndWhatTheLayoutLacksIsOnTheClipboard) {
    WaylandSession session({.layouts = "de"});
    ASSERT_TRUE(session.ready()) << session.problem();
    QProcess& field = session.startClient(TV_FOCUSED_FIELD_WINDOW);
    QByteArray printed;
    ASSERT_TRUE(waitForLine(field, "ready", printed));

    tvtest::ScratchDir scratch;
    auto backends = talvero::desktop::makeDesktopBackends(
        talvero::desktop::DesktopKind::portals, sembrel::LinkKeychain::file(scratch.path()),
        {session.busAddress().toStdString(), session.waylandSocketPath().toStdString(),
         session.applicationsFolder().toStdString()});
    EXPECT_EQ(backends.keyAccess, talvero::PermissionsCenter::KeyAccess::desktopPortal);
    ASSERT_FALSE(backends.trusted());
    backends.requestKeyAccess();  // "Enable Access"
    ASSERT_TRUE(QTest::qWaitFor([&] { return backends.trusted(); }, waitMs));

    talvero::TextInserter inserter(
        {backends.typer, backends.clipboard,
         std::make_shared<talvero::desktop::DesktopAccessibility>(backends.trusted, [] { return std::nullopt; }),
         [] { return talvero::FrontApplication{"talvero_focused_field_window", false}; },
         std::make_shared<talvero::desktop::QtTimerScheduler>(),
         [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }});
    // The field holds "some words here" with "words" selected.
    EXPECT_EQ(inserter.insertText("Grüße, Maren! @1", false, false, std::nullopt).outcome, InsertionOutcome::inserted);
    ASSERT_TRUE(waitForLine(field, "text: some Grüße, Maren! @1 here", printed));

    // Neither the dash nor the check mark is on a German keyboard.
    EXPECT_EQ(inserter.insertText("– ✓", false, false, std::nullopt).outcome, InsertionOutcome::copied);
    // The field has kept the focus; the user pastes, and nothing was typed before.
    ASSERT_TRUE(inserter.postCommandShortcut(talvero::CommandKey::paste));
    ASSERT_TRUE(waitForLine(field, "text: some Grüße, Maren! @1– ✓ here", printed));
    EXPECT_TRUE(printed.endsWith("text: some Grüße, Maren! @1 here\ntext: some Grüße, Maren! @1– ✓ here\n"))
        << printed.toStdString();

    // The portal's backend dies as a dictation ends. Keys sent on its session
    // would vanish, so the text is not reported as typed but copied.
    killKdeBackend(session);
    EXPECT_EQ(inserter.insertText("!", false, false, std::nullopt).outcome, InsertionOutcome::copied);
    // Typing is opened again without asking, through the backend the bus
    // starts again: the user pastes, and dictates on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backends.trusted() && backends.typer->canType("?"); }, waitMs));
    ASSERT_TRUE(inserter.postCommandShortcut(talvero::CommandKey::paste));
    ASSERT_TRUE(waitForLine(field, "text: some Grüße, Maren! @1– ✓! here", printed));
    EXPECT_EQ(inserter.insertText("?", false, false, std::nullopt).outcome, InsertionOutcome::inserted);
    ASSERT_TRUE(waitForLine(field, "text: some Grüße, Maren! @1– ✓!? here", printed));
}

TEST(WaylandDesktopTest, OnWestonShortcutsSayWhatToUseAndTheClipboardClaimsNothing) {
    WaylandSession session({.compositor = WaylandSession::Compositor::weston});
    ASSERT_TRUE(session.ready()) << session.problem();
    talvero::desktop::WaylandSeat seat(session.waylandSocketPath().toStdString());
    ASSERT_TRUE(seat.isConnected());
    EXPECT_FALSE(seat.hasClipboard());  // no data-control
    EXPECT_FALSE(seat.writeText("dictated"));

    tvtest::ScratchDir scratch;
    auto backends = talvero::desktop::makeDesktopBackends(
        talvero::desktop::DesktopKind::portals, sembrel::LinkKeychain::file(scratch.path()),
        {session.busAddress().toStdString(), session.waylandSocketPath().toStdString(),
         session.applicationsFolder().toStdString()});
    EXPECT_EQ(backends.keyAccess, talvero::PermissionsCenter::KeyAccess::none);
    HotkeyManager manager(backends.hotkeys, backends.keyboard, std::make_shared<talvero::desktop::QtTimerScheduler>());
    manager.registerAll({});
    EXPECT_EQ(manager.lastErrors.at(ShortcutAction::dictation), talvero::desktop::PortalHotkeyBackend::unavailableText);
}

}  // namespace
