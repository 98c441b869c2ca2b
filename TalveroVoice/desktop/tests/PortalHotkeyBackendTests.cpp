// The shortcut manager over the GlobalShortcuts portal, against a fake portal
// on a private session bus: one binding per registration, Activated and
// Deactivated as press and release (no watcher), Escape never bound, Fn
// shortcuts on the path for a missing permission, refusals and a missing
// portal as messages.
#include <gtest/gtest.h>

#include "talvero/HotkeyManager.h"
#include "talvero/desktop/PortalHotkeyBackend.h"
#include "talvero/desktop/QtTimerScheduler.h"

#include <SessionBusFixture.h>

#include <QDBusConnection>
#include <QTest>

#include "FakePortal.h"

#include <memory>
#include <vector>

namespace {

using talvero::HotkeyManager;
using talvero::KeyCombo;
using talvero::ShortcutAction;
using talvero::desktop::PortalHotkeyBackend;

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
    void start(desktoptest::FakePortal::Interfaces interfaces) {
        ASSERT_TRUE(bus_.ready()) << "no private D-Bus session";
        portal_ = std::make_unique<desktoptest::FakePortal>(bus_.address(), interfaces);
        ASSERT_TRUE(portal_->ready());
        const QDBusConnection client = QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), clientName_);
        ASSERT_TRUE(client.isConnected());
        backend_ = std::make_shared<PortalHotkeyBackend>(client);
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
        QDBusConnection::disconnectFromBus(clientName_);
        portal_.reset();
    }

    bool waitForBinding(std::size_t count) {
        return QTest::qWaitFor([&] { return backend_->boundShortcuts().size() >= count; }, 5000);
    }

    const QString clientName_ = "portal-hotkeys-client";
    tvtest::SessionBusFixture bus_;
    std::unique_ptr<desktoptest::FakePortal> portal_;
    std::shared_ptr<PortalHotkeyBackend> backend_;
    std::shared_ptr<talvero::desktop::QtTimerScheduler> timers_;
    std::unique_ptr<HotkeyManager> manager_;
    std::vector<ShortcutReport> reports_;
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
    start({});
    ASSERT_TRUE(backend_->isAvailable());
    manager_->registerAll({});
    // Fn alone cannot be bound: dictation takes the fallback Alt-Space.
    EXPECT_EQ(manager_->lastErrors, (std::map<ShortcutAction, std::string>{
                                        {ShortcutAction::dictation, "This shortcut needs Accessibility permission."}}));
    ASSERT_TRUE(waitForBinding(3));
    EXPECT_EQ(portal_->boundTriggers(), (std::map<QString, QString>{
                                            {altShiftC, "ALT+SHIFT+c"}, {altShiftSpace, "ALT+SHIFT+space"}, {altSpace, "ALT+space"}}));
    // The desktop's shortcut dialog names the keys as a PC keyboard does.
    EXPECT_EQ(portal_->boundDescriptions(),
              (std::map<QString, QString>{
                  {altShiftC, "Alt+Shift+C"}, {altShiftSpace, "Alt+Shift+Space"}, {altSpace, "Alt+Space"}}));
    EXPECT_EQ(portal_->bindCalls(), 1);

    portal_->activate(altShiftC);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports_.size() == 1; }, 3000));
    EXPECT_EQ(timers_->activeCount(), 0u);  // the desktop reports the release: no watcher
    portal_->activate(altShiftC);           // a second press while down: nothing
    portal_->deactivate(altShiftC);
    portal_->deactivate(altShiftC);  // a second release: nothing
    portal_->activate(altSpace);
    portal_->deactivate(altSpace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports_.size() >= 4; }, 3000));
    QTest::qWait(100);
    EXPECT_EQ(reports_, (std::vector<ShortcutReport>{{ShortcutAction::cleanupSelection, true},
                                                     {ShortcutAction::cleanupSelection, false},
                                                     {ShortcutAction::dictation, true},
                                                     {ShortcutAction::dictation, false}}));

    // The same set again keeps the binding; new ids still map to it.
    manager_->registerAll({});
    EXPECT_EQ(manager_->registeredHotKeys().count(4), 1u);
    QTest::qWait(100);
    EXPECT_EQ(portal_->bindCalls(), 1);
    reports_.clear();
    portal_->activate(altShiftSpace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports_.size() == 1; }, 3000));
    EXPECT_EQ(reports_.front(), (ShortcutReport{ShortcutAction::dictateFormat, true}));
}

TEST_F(PortalHotkeyBackendTest, TheModifiersOfAShortcutStillDownAreKnown) {
    start({});
    manager_->registerAll({});
    ASSERT_TRUE(waitForBinding(3));
    const auto held = [this] {
        const auto modifiers = backend_->heldShortcutModifiers();
        return std::vector<bool>{modifiers.control, modifiers.shift, modifiers.alt, modifiers.super};
    };
    EXPECT_EQ(held(), (std::vector<bool>{false, false, false, false}));
    portal_->activate(altShiftSpace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports_.size() == 1; }, 3000));
    EXPECT_EQ(held(), (std::vector<bool>{false, true, true, false}));
    portal_->deactivate(altShiftSpace);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports_.size() == 2; }, 3000));
    EXPECT_EQ(held(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(PortalHotkeyBackendTest, EscapeIsNotBoundWhileRecording) {
    start({});
    manager_->registerAll({});
    EXPECT_FALSE(manager_->registerEscape());
    EXPECT_EQ(manager_->registeredHotKeys().count(HotkeyManager::escapeHotKeyID), 0u);
}

TEST_F(PortalHotkeyBackendTest, ACombinationTheDesktopRefusesIsReportedAndDropped) {
    start({});
    portal_->refuseShortcut(altShiftC);
    manager_->registerAll({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return errorNotices_ == 1; }, 5000));
    EXPECT_EQ(manager_->lastErrors.at(ShortcutAction::cleanupSelection), PortalHotkeyBackend::refusedText);
    for (const auto& [id, action] : manager_->registeredHotKeys()) {
        EXPECT_NE(action, ShortcutAction::cleanupSelection) << id;
    }
    EXPECT_EQ(backend_->boundShortcuts().size(), 2u);
}

TEST_F(PortalHotkeyBackendTest, WithoutThePortalEveryShortcutSaysSo) {
    start({.globalShortcuts = false, .remoteDesktop = true});
    EXPECT_FALSE(backend_->isAvailable());
    manager_->registerAll({});
    const std::string missing = PortalHotkeyBackend::unavailableText;
    EXPECT_EQ(manager_->lastErrors, (std::map<ShortcutAction, std::string>{{ShortcutAction::dictation, missing},
                                                                           {ShortcutAction::cleanupSelection, missing},
                                                                           {ShortcutAction::dictateFormat, missing}}));
    EXPECT_TRUE(manager_->registeredHotKeys().empty());
}

}  // namespace
