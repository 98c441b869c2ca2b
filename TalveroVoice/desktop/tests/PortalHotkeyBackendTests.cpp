// The shortcut manager over the GlobalShortcuts portal, against a fake portal
// on a private session bus: the set asked for once per change, under the same
// session token at every launch; Activated and Deactivated as press and
// release (no watcher), also for shortcuts the desktop has bound no key for
// yet; the desktop's bindings as it reports them; a declined dialog, a
// pending one, a lost session and a missing portal; every answer logged.
#include <gtest/gtest.h>

#include "talvero/HotkeyManager.h"
#include "talvero/desktop/PortalHotkeyBackend.h"
#include "talvero/desktop/QtTimerScheduler.h"

#include <SeededOrders.h>
#include <SessionBusFixture.h>

#include <QDBusConnection>
#include <QTest>

#include "FakePortal.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using talvero::DesktopBinding;
using talvero::HotkeyManager;
using talvero::KeyCombo;
using talvero::ShortcutAction;
using talvero::desktop::PortalHotkeyBackend;
using Binding = desktoptest::FakePortal::Binding;
using Bindings = std::map<ShortcutAction, DesktopBinding>;

struct ShortcutReport {
    ShortcutAction action;
    bool pressed;
    friend bool operator==(const ShortcutReport&, const ShortcutReport&) = default;
};

// Shortcut ids of the defaults: Alt-Shift-C, Alt-Shift-Space and the Alt-Space fallback.
const QString altShiftC = "key8-mod2560";
const QString altShiftSpace = "key49-mod2560";
const QString altSpace = "key49-mod2048";

class PortalHotkeyBackendTest : public ::testing::Test {
protected:
    void start(desktoptest::FakePortal::Interfaces interfaces = {}) {
        ASSERT_TRUE(bus_.ready()) << "no private D-Bus session";
        portal_ = std::make_unique<desktoptest::FakePortal>(bus_.address(), interfaces);
        ASSERT_TRUE(portal_->ready());
        launch();
    }
    // The application starts: a connection, backend and manager of its own.
    void launch() {
        manager_.reset();
        backend_.reset();
        QDBusConnection::disconnectFromBus(clientName());
        ++launches_;
        const QDBusConnection client = QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), clientName());
        ASSERT_TRUE(client.isConnected());
        backend_ = std::make_shared<PortalHotkeyBackend>(client, [this](const std::string& line) { log_.push_back(line); });
        timers_ = std::make_shared<talvero::desktop::QtTimerScheduler>();
        manager_ = std::make_unique<HotkeyManager>(backend_, backend_, timers_);
        backend_->setReceiver(manager_.get());
        manager_->onPress = [this](ShortcutAction action) { reports_.push_back({action, true}); };
        manager_->onRelease = [this](ShortcutAction action) { reports_.push_back({action, false}); };
        manager_->onErrorsChanged = [this] { ++errorNotices_; };
    }
    void TearDown() override {
        manager_.reset();
        backend_.reset();
        QDBusConnection::disconnectFromBus(clientName());
        portal_.reset();
    }
    QString clientName() const { return QString("portal-hotkeys-client-%1").arg(launches_); }

    bool waitForBindings(const Bindings& expected) {
        return QTest::qWaitFor([&] { return manager_->desktopBindings.get() == expected; }, 5000);
    }
    bool waitForReports(std::size_t count) {
        return QTest::qWaitFor([&] { return reports_.size() >= count; }, 5000);
    }
    bool logged(const std::string& part) const {
        return std::any_of(log_.begin(), log_.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    // The backend restarts under the session, which is then made again.
    void restartTheBackend() {
        const std::size_t sessions = portal_->shortcutSessions().size();
        portal_->restartBackend();
        ASSERT_TRUE(QTest::qWaitFor([&] { return portal_->shortcutSessions().size() == sessions + 1; }, 5000));
        ASSERT_TRUE(waitForBindings(defaultsBound()));
    }

    static Bindings defaultsBound() {
        return {{ShortcutAction::dictation, {true, "ALT+space"}},
                {ShortcutAction::cleanupSelection, {true, "ALT+SHIFT+c"}},
                {ShortcutAction::dictateFormat, {true, "ALT+SHIFT+space"}}};
    }

    int launches_ = 0;
    tvtest::SessionBusFixture bus_;
    std::unique_ptr<desktoptest::FakePortal> portal_;
    std::shared_ptr<PortalHotkeyBackend> backend_;
    std::shared_ptr<talvero::desktop::QtTimerScheduler> timers_;
    std::unique_ptr<HotkeyManager> manager_;
    std::vector<ShortcutReport> reports_;
    std::vector<std::string> log_;
    int errorNotices_ = 0;
};

TEST(PortalTriggerTest, CombinationsBecomeThePortalsTriggers) {
    struct Row {
        KeyCombo combo;
        std::optional<QString> trigger;
    };
    const std::vector<Row> rows = {
        {{8, talvero::kCarbonOption | talvero::kCarbonShift, "⌥ ⇧ C", false, false}, "ALT+SHIFT+c"},
        {{40, talvero::kCarbonControl | talvero::kCarbonShift, "⌃ ⇧ K", false, false}, "CTRL+SHIFT+k"},
        {{49, talvero::kCarbonCommand, "⌘ Space", false, false}, "LOGO+space"},
        {{96, 0, "F5", false, false}, "F5"},
        {{53, talvero::kCarbonControl, "⌃ Esc", false, false}, "CTRL+Escape"},
        {{63, talvero::kCarbonFunctionFlag, "Fn", true, true}, std::nullopt},  // a modifier alone
        {{2, talvero::kCarbonFunctionFlag, "Fn D", true, false}, std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PortalHotkeyBackend::preferredTrigger(row.combo), row.trigger) << row.combo.display;
    }
}

TEST_F(PortalHotkeyBackendTest, DefaultsAreBoundOnceAndActivationsArePressAndRelease) {
    start();
    ASSERT_TRUE(backend_->isAvailable());
    manager_->registerAll({});
    // Right Ctrl alone cannot be bound: dictation asks for the fallback Alt-Space.
    EXPECT_EQ(manager_->lastErrors,
              (std::map<ShortcutAction, std::string>{{ShortcutAction::dictation, PortalHotkeyBackend::unwatchedText}}));
    ASSERT_TRUE(waitForBindings(defaultsBound()));
    EXPECT_EQ(portal_->boundTriggers(), (std::map<QString, QString>{
                                            {altShiftC, "ALT+SHIFT+c"}, {altShiftSpace, "ALT+SHIFT+space"}, {altSpace, "ALT+space"}}));
    // The desktop's shortcut dialog names the keys as a PC keyboard does.
    EXPECT_EQ(portal_->boundDescriptions(),
              (std::map<QString, QString>{
                  {altShiftC, "Alt+Shift+C"}, {altShiftSpace, "Alt+Shift+Space"}, {altSpace, "Alt+Space"}}));
    EXPECT_EQ(portal_->bindCalls(), 1);

    portal_->activate(altShiftC);
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(timers_->activeCount(), 0u);  // the desktop reports the release: no watcher
    portal_->activate(altShiftC);           // a second press while down: nothing
    portal_->deactivate(altShiftC);
    portal_->deactivate(altShiftC);  // a second release: nothing
    portal_->activate(altSpace);
    portal_->deactivate(altSpace);
    ASSERT_TRUE(waitForReports(4));
    QTest::qWait(100);
    EXPECT_EQ(reports_, (std::vector<ShortcutReport>{{ShortcutAction::cleanupSelection, true},
                                                     {ShortcutAction::cleanupSelection, false},
                                                     {ShortcutAction::dictation, true},
                                                     {ShortcutAction::dictation, false}}));

    // The same set again keeps the session, and its ids.
    const auto hotKeys = manager_->registeredHotKeys();
    manager_->registerAll({});
    EXPECT_EQ(manager_->registeredHotKeys(), hotKeys);
    QTest::qWait(100);
    EXPECT_EQ(portal_->bindCalls(), 1);
    EXPECT_EQ(portal_->shortcutSessions().size(), 1u);
    reports_.clear();
    portal_->activate(altShiftSpace);
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(reports_.front(), (ShortcutReport{ShortcutAction::dictateFormat, true}));
    EXPECT_TRUE(logged("GlobalShortcuts.CreateSession granted"));
    EXPECT_TRUE(logged("GlobalShortcuts.BindShortcuts granted with shortcuts"));
}

// On a busy machine a release and the user's next press can arrive bunched:
// while no backend has restarted under the session, no press is an echo.
TEST_F(PortalHotkeyBackendTest, APressRightAfterItsReleaseIsTheUsersWhileNoBackendRestarted) {
    start();
    manager_->registerAll({});
    ASSERT_TRUE(waitForBindings(defaultsBound()));
    portal_->activate(altSpace);
    portal_->deactivate(altSpace);
    portal_->activate(altSpace);
    portal_->deactivate(altSpace);
    ASSERT_TRUE(waitForReports(4));
    EXPECT_EQ(reports_, (std::vector<ShortcutReport>{{ShortcutAction::dictation, true},
                                                     {ShortcutAction::dictation, false},
                                                     {ShortcutAction::dictation, true},
                                                     {ShortcutAction::dictation, false}}));
}

// After its backend restarted, KDE's portal may pass one press on twice,
// press and release each time: a press that follows a release closer than
// any hand presses again is that press's echo, and is dropped with its
// release. A press after a pause is the user's.
TEST_F(PortalHotkeyBackendTest, APressEchoedRightAfterItsReleaseIsOnePress) {
    start();
    manager_->registerAll({});
    ASSERT_TRUE(waitForBindings(defaultsBound()));
    restartTheBackend();
    portal_->activate(altSpace);
    portal_->deactivate(altSpace);
    portal_->activate(altSpace);
    portal_->deactivate(altSpace);
    ASSERT_TRUE(waitForReports(2));
    QTest::qWait(200);  // the user's next press
    portal_->activate(altSpace);
    ASSERT_TRUE(waitForReports(3));
    EXPECT_EQ(reports_, (std::vector<ShortcutReport>{{ShortcutAction::dictation, true},
                                                     {ShortcutAction::dictation, false},
                                                     {ShortcutAction::dictation, true}}));
}

// On a busy machine a release may arrive late, right before the user's next
// press: where the desktop gives its own time of each event, a press after
// the release is the user's however close they arrive, and an echo carries
// the time of the press it repeats.
TEST_F(PortalHotkeyBackendTest, APressTheDesktopTimesAfterTheReleaseIsTheUsersHoweverCloseItArrives) {
    start();
    manager_->registerAll({});
    ASSERT_TRUE(waitForBindings(defaultsBound()));
    struct Case {
        const char* name;
        std::uint64_t nextPress;  // the second press's time; the first is at 1000, its release at 1100
        bool usersOwn;
    };
    const Case cases[] = {{"pressed after the release", 1400, true}, {"an echo of the press", 1000, false}};
    std::uint64_t offset = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restartTheBackend();
        QTest::qWait(200);  // after the last release
        reports_.clear();
        portal_->activate(altSpace, offset + 1000);
        portal_->deactivate(altSpace, offset + 1100);
        portal_->activate(altSpace, offset + c.nextPress);
        portal_->deactivate(altSpace, offset + c.nextPress + 50);
        ASSERT_TRUE(waitForReports(c.usersOwn ? 4 : 2));
        QTest::qWait(100);
        EXPECT_EQ(reports_.size(), c.usersOwn ? 4u : 2u);
        offset += 10000;
    }
}

TEST_F(PortalHotkeyBackendTest, AnAnswerThatBindsNoKeyKeepsTheShortcutsAndTheirEvents) {
    start();
    portal_->setBinding(Binding::none);  // KDE: success, nothing bound, its settings opened instead
    manager_->registerAll({});
    ASSERT_TRUE(waitForBindings({{ShortcutAction::dictation, {true, ""}},
                                 {ShortcutAction::cleanupSelection, {true, ""}},
                                 {ShortcutAction::dictateFormat, {true, ""}}}));
    EXPECT_EQ(manager_->registeredHotKeys().size(), 3u);
    EXPECT_EQ(errorNotices_, 0);  // no refusal
    EXPECT_TRUE(logged("shortcuts bound: none; without a key: key49-mod2048, key49-mod2560, key8-mod2560"));
    EXPECT_NE(backend_->keyAssignmentPlace(), "");

    // The user assigns a key in the desktop's settings and presses it.
    portal_->assignKeys(altSpace, "Ctrl+Shift+F9");
    Bindings assigned = {{ShortcutAction::dictation, {true, "Ctrl+Shift+F9"}},
                         {ShortcutAction::cleanupSelection, {true, ""}},
                         {ShortcutAction::dictateFormat, {true, ""}}};
    ASSERT_TRUE(waitForBindings(assigned));
    portal_->activate(altSpace);
    portal_->deactivate(altSpace);
    ASSERT_TRUE(waitForReports(2));
    EXPECT_EQ(reports_, (std::vector<ShortcutReport>{{ShortcutAction::dictation, true}, {ShortcutAction::dictation, false}}));
}

TEST_F(PortalHotkeyBackendTest, TheSessionTokenAndTheAssignedKeysOutliveTheLaunch) {
    start();
    portal_->bindAtCreateSession(true);  // KDE binds what CreateSession carries
    manager_->registerAll({});
    ASSERT_TRUE(waitForBindings(defaultsBound()));
    EXPECT_EQ(portal_->bindCalls(), 0);  // nothing left to bind: no dialog
    portal_->assignKeys(altShiftC, "Meta+K");

    launch();
    manager_->registerAll({});
    Bindings kept = defaultsBound();
    kept[ShortcutAction::cleanupSelection] = {true, "Meta+K"};
    ASSERT_TRUE(waitForBindings(kept));
    const auto sessions = portal_->shortcutSessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].first, PortalHotkeyBackend::sessionToken);
    EXPECT_EQ(sessions[1].first, PortalHotkeyBackend::sessionToken);
    auto asked = sessions[1].second;
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<QString>{altSpace, altShiftSpace, altShiftC}));
    portal_->activate(altShiftC);
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(reports_.front(), (ShortcutReport{ShortcutAction::cleanupSelection, true}));
}

TEST_F(PortalHotkeyBackendTest, APendingDialogIsWaitedForAndADeclinedOneRefuses) {
    start();
    portal_->setBinding(Binding::pending);
    manager_->registerAll({});
    const Bindings waiting = {{ShortcutAction::dictation, {false, ""}},
                              {ShortcutAction::cleanupSelection, {false, ""}},
                              {ShortcutAction::dictateFormat, {false, ""}}};
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_->bindCalls() == 1; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(manager_->desktopBindings.get(), waiting);
    // A change of the shortcuts waits for the open dialog.
    manager_->registerAll({{ShortcutAction::cleanupSelection, KeyCombo{40, talvero::kCarbonControl | talvero::kCarbonShift, "", false, false}}});
    QTest::qWait(100);
    EXPECT_EQ(portal_->shortcutSessions().size(), 1u);
    portal_->setBinding(Binding::preferred);
    portal_->answerPendingBind();
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_->shortcutSessions().size() == 2; }, 5000));
    ASSERT_TRUE(waitForBindings({{ShortcutAction::dictation, {true, "ALT+space"}},
                                 {ShortcutAction::cleanupSelection, {true, "CTRL+SHIFT+k"}},
                                 {ShortcutAction::dictateFormat, {true, "ALT+SHIFT+space"}}}));

    // The user declines the next dialog.
    portal_->setBinding(Binding::cancelled);
    manager_->registerAll({{ShortcutAction::cleanupSelection, KeyCombo{2, talvero::kCarbonControl | talvero::kCarbonShift, "", false, false}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return errorNotices_ > 0 && manager_->registeredHotKeys().empty(); }, 5000));
    EXPECT_EQ(manager_->lastErrors.at(ShortcutAction::cleanupSelection), PortalHotkeyBackend::declinedText);
    EXPECT_EQ(manager_->lastErrors.at(ShortcutAction::dictateFormat), PortalHotkeyBackend::declinedText);
    EXPECT_TRUE(manager_->desktopBindings.get().empty());
    EXPECT_TRUE(logged("BindShortcuts cancelled by the user"));
}

TEST_F(PortalHotkeyBackendTest, ALostSessionIsMadeAgain) {
    start();
    manager_->registerAll({});
    ASSERT_TRUE(waitForBindings(defaultsBound()));
    portal_->activate(altShiftSpace);
    ASSERT_TRUE(waitForReports(1));

    // The desktop closes the session while the shortcut is down: the user may
    // still hold it, so its release is the one the next session reports,
    // with no press of it there first.
    portal_->closeShortcutSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_->shortcutSessions().size() == 2; }, 5000));
    ASSERT_TRUE(waitForBindings(defaultsBound()));
    EXPECT_EQ(reports_.size(), 1u);
    portal_->deactivate(altShiftSpace);
    ASSERT_TRUE(waitForReports(2));
    EXPECT_EQ(reports_[1], (ShortcutReport{ShortcutAction::dictateFormat, false}));
    // Let go, a press of it is a press again.
    portal_->activate(altShiftSpace);
    ASSERT_TRUE(waitForReports(3));
    EXPECT_EQ(reports_[2], (ShortcutReport{ShortcutAction::dictateFormat, true}));
    portal_->deactivate(altShiftSpace);
    ASSERT_TRUE(waitForReports(4));

    // The backend restarts: no Closed signal comes, the session is gone all the same.
    portal_->restartBackend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_->shortcutSessions().size() == 3; }, 5000));
    ASSERT_TRUE(waitForBindings(defaultsBound()));
    portal_->activate(altShiftC);
    ASSERT_TRUE(waitForReports(5));
    EXPECT_EQ(reports_[4], (ShortcutReport{ShortcutAction::cleanupSelection, true}));
    EXPECT_TRUE(logged("shortcut session lost"));
}

// A backend just started refuses sessions until it is ready, which on a
// busy machine takes seconds: after a restart the session is asked for
// again, soon and then every second or two, until the shortcuts are bound,
// and the user's key works again. TV_PORTAL_REFUSALS_SEED and
// TV_PORTAL_REFUSALS_ORDERS draw how many times it refuses.
TEST_F(PortalHotkeyBackendTest, ABackendThatRefusesSessionsForAWhileAfterItsRestartBindsTheShortcutsAgain) {
    const tvtest::SeededOrders orders("TV_PORTAL_REFUSALS", 1);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        const int refusals = std::uniform_int_distribution<int>(5, 8)(random);
        SCOPED_TRACE("TV_PORTAL_REFUSALS_SEED=" + std::to_string(seed) + ": refused " + std::to_string(refusals) +
                     " times");
        start();
        manager_->registerAll({});
        ASSERT_TRUE(waitForBindings(defaultsBound()));
        const std::size_t sessions = portal_->shortcutSessions().size();
        portal_->refuseSessions(refusals);
        portal_->restartBackend();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return portal_->sessionsRefused() == refusals && portal_->shortcutSessions().size() == sessions + 1; },
            30000));
        ASSERT_TRUE(waitForBindings(defaultsBound()));
        EXPECT_FALSE(logged("could not be asked for again"));
        portal_->activate(altShiftC);
        ASSERT_TRUE(waitForReports(1));
        EXPECT_EQ(reports_[0], (ShortcutReport{ShortcutAction::cleanupSelection, true}));
        TearDown();
        reports_.clear();
        log_.clear();
    }
}

// A press the backend passed on just before it died reaches the application
// after the bus said the backend left, from the lost session: it is the
// user's press all the same, and its release comes from the next session.
TEST_F(PortalHotkeyBackendTest, APressPassedOnAsTheBackendDiedCounts) {
    start();
    manager_->registerAll({});
    ASSERT_TRUE(waitForBindings(defaultsBound()));
    portal_->restartBackend();
    portal_->activate(altShiftSpace);
    ASSERT_TRUE(waitForReports(1)) << "the press was dropped";
    EXPECT_EQ(reports_[0], (ShortcutReport{ShortcutAction::dictateFormat, true}));
    EXPECT_TRUE(logged("GlobalShortcuts.Activated key49-mod2560"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return portal_->shortcutSessions().size() == 2; }, 5000));
    ASSERT_TRUE(waitForBindings(defaultsBound()));
    portal_->deactivate(altShiftSpace);
    ASSERT_TRUE(waitForReports(2));
    EXPECT_EQ(reports_[1], (ShortcutReport{ShortcutAction::dictateFormat, false}));
    portal_->activate(altShiftC);
    ASSERT_TRUE(waitForReports(3));
    EXPECT_EQ(reports_[2], (ShortcutReport{ShortcutAction::cleanupSelection, true}));
}

// What typing must take out of play: the modifiers of the keys the desktop
// bound to the shortcut that fired, in the desktop's words, not the ones the
// application asked for; once taken, they are not given again.
TEST_F(PortalHotkeyBackendTest, TheModifiersOfTheKeysThatFiredAreTheDesktopsBinding) {
    start();
    manager_->registerAll({});
    ASSERT_TRUE(waitForBindings(defaultsBound()));
    const auto taken = [this] {
        const auto modifiers = backend_->takeFiredShortcutModifiers();
        return std::vector<bool>{modifiers.control, modifiers.shift, modifiers.alt, modifiers.super};
    };
    EXPECT_EQ(taken(), (std::vector<bool>{false, false, false, false}));
    const struct {
        QString assigned;  // empty: the keys asked for (Alt+Space)
        std::vector<bool> modifiers;  // control, shift, alt, super
    } cases[] = {
        {"", {false, false, true, false}},
        {"Ctrl+Alt+K", {true, false, true, false}},
        {"Meta+Shift+D", {false, true, false, true}},
        {"CTRL+SHIFT+F8", {true, true, false, false}},
        {"<Control><Alt>k", {true, false, true, false}},
        {"Alt+Space, Meta+Ctrl+F5", {true, false, true, true}},
        {"Ctrl++", {true, false, false, false}},
        {"F9", {false, false, false, false}},
    };
    std::size_t reports = 0;
    for (const auto& entry : cases) {
        const QString& assigned = entry.assigned;
        const std::vector<bool>& modifiers = entry.modifiers;
        SCOPED_TRACE(assigned.toStdString());
        if (!assigned.isEmpty()) {
            portal_->assignKeys(altSpace, assigned);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return manager_->desktopBindings.get().at(ShortcutAction::dictation).keys == assigned.toStdString(); },
                5000));
        }
        // Held: the modifiers are given while it is down...
        QTest::qWait(200);  // after the last release: a press right after one is its echo
        portal_->activate(altSpace);
        ASSERT_TRUE(waitForReports(++reports));
        EXPECT_EQ(taken(), modifiers);
        portal_->deactivate(altSpace);
        ASSERT_TRUE(waitForReports(++reports));
        // ... and after its release (the user may still hold them), until
        // taken once.
        QTest::qWait(200);
        portal_->activate(altSpace);
        portal_->deactivate(altSpace);
        reports += 2;
        ASSERT_TRUE(waitForReports(reports));
        EXPECT_EQ(taken(), modifiers);
        EXPECT_EQ(taken(), (std::vector<bool>{false, false, false, false}));
    }
}

// The main thread can block until the user lets go: the desktop's release is
// heard while it waits; a shortcut still held keeps the answer false.
TEST_F(PortalHotkeyBackendTest, TypingCanWaitForTheReleaseOfAShortcutStillHeld) {
    start();
    manager_->registerAll({});
    ASSERT_TRUE(waitForBindings(defaultsBound()));
    EXPECT_TRUE(backend_->waitForShortcutRelease(std::chrono::milliseconds(0)));
    for (const QString& id : {altSpace, altShiftC}) {
        SCOPED_TRACE(id.toStdString());
        portal_->activate(id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !backend_->waitForShortcutRelease(std::chrono::milliseconds(0)); }, 5000));
        EXPECT_FALSE(backend_->waitForShortcutRelease(std::chrono::milliseconds(50)));
        // The user lets go while the main thread is blocked in the wait.
        std::thread user([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            portal_->deactivate(id);
        });
        EXPECT_TRUE(backend_->waitForShortcutRelease(std::chrono::seconds(30)));
        user.join();
    }
    // A session lost while a key was down hears no release: it is not waited
    // for, also when the backend leaves while the main thread already waits.
    portal_->activate(altSpace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !backend_->waitForShortcutRelease(std::chrono::milliseconds(0)); }, 5000));
    portal_->closeShortcutSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend_->waitForShortcutRelease(std::chrono::milliseconds(0)); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager_->desktopBindings.get() == defaultsBound(); }, 5000));
    portal_->activate(altSpace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !backend_->waitForShortcutRelease(std::chrono::milliseconds(0)); }, 5000));
    portal_->restartBackend();
    EXPECT_TRUE(backend_->waitForShortcutRelease(std::chrono::seconds(30)));
}

TEST_F(PortalHotkeyBackendTest, EscapeIsNotBoundWhileRecording) {
    start();
    manager_->registerAll({});
    EXPECT_FALSE(manager_->registerEscape());
    EXPECT_EQ(manager_->registeredHotKeys().count(HotkeyManager::escapeHotKeyID), 0u);
}

TEST_F(PortalHotkeyBackendTest, WithoutThePortalEveryShortcutSaysSoAndWhatToUseInstead) {
    start({.globalShortcuts = false, .remoteDesktop = true});
    EXPECT_FALSE(backend_->isAvailable());
    EXPECT_FALSE(manager_->desktopBindsKeys());
    manager_->registerAll({});
    const std::string missing = PortalHotkeyBackend::unavailableText;
    EXPECT_NE(missing.find("record button"), std::string::npos);
    EXPECT_EQ(manager_->lastErrors, (std::map<ShortcutAction, std::string>{{ShortcutAction::dictation, missing},
                                                                           {ShortcutAction::cleanupSelection, missing},
                                                                           {ShortcutAction::dictateFormat, missing}}));
    EXPECT_TRUE(manager_->registeredHotKeys().empty());
    EXPECT_TRUE(logged("no GlobalShortcuts"));
}

}  // namespace
