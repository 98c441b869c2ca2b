// The shortcut manager on a private X server: grabs, the Fn key (Right Ctrl)
// through raw events, Escape while recording, the held-key watcher on Qt
// timers, and a combination another client holds. Keys come from another
// client through XTest; events reach the manager through the Qt event loop.
#include <gtest/gtest.h>

#include "talvero/HotkeyManager.h"
#include "talvero/desktop/QtTimerScheduler.h"
#include "talvero/desktop/X11HotkeyBackend.h"

#include "platform/desktop/GlobalKeys.h"
#include "platform/desktop/KeyTyper.h"

#include <XvfbFixture.h>

#include <QTest>

#include "XTestKeyboard.h"

#include <vector>

namespace {

using talvero::HotkeyManager;
using talvero::KeyCombo;
using talvero::ShortcutAction;

constexpr int evdevC = 46;
constexpr int evdevK = 37;
constexpr int evdevD = 32;
constexpr int evdevEscape = 1;
constexpr int evdevLeftShift = 42;
constexpr int evdevLeftAlt = 56;
constexpr int evdevLeftControl = 29;
constexpr int evdevRightControl = 97;

using TestKeyboard = desktoptest::XTestKeyboard;

struct Report {
    ShortcutAction action;
    bool pressed;
    friend bool operator==(const Report&, const Report&) = default;
};

class X11HotkeyBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.ready()) << "Xvfb did not start";
        auto keys = platform::desktop::makeX11GlobalKeys(server_.display());
        ASSERT_TRUE(keys);
        backend_ = std::make_shared<talvero::desktop::X11HotkeyBackend>(std::move(keys), [this] { return trusted_; });
        timers_ = std::make_shared<talvero::desktop::QtTimerScheduler>();
        manager_ = std::make_unique<HotkeyManager>(backend_, backend_, timers_);
        backend_->setReceiver(manager_.get());
        manager_->onPress = [this](ShortcutAction action) { reports_.push_back({action, true}); };
        manager_->onRelease = [this](ShortcutAction action) { reports_.push_back({action, false}); };
        keyboard_ = std::make_unique<TestKeyboard>(server_.display());
    }
    void TearDown() override {
        manager_.reset();
        backend_.reset();
    }

    bool waitForReports(std::size_t count) {
        return QTest::qWaitFor([&] { return reports_.size() >= count; }, 3000);
    }
    // Lets whatever events are under way arrive, for tests that expect none.
    void settle() {
        QTest::qWait(150);
    }

    bool trusted_ = true;
    tvtest::XvfbFixture server_;
    std::shared_ptr<talvero::desktop::X11HotkeyBackend> backend_;
    std::shared_ptr<talvero::desktop::QtTimerScheduler> timers_;
    std::unique_ptr<HotkeyManager> manager_;
    std::unique_ptr<TestKeyboard> keyboard_;
    std::vector<Report> reports_;
};

TEST_F(X11HotkeyBackendTest, DefaultsGrabTwoCombinationsAndReportPressAndReleaseOnce) {
    manager_->registerAll({});
    EXPECT_TRUE(manager_->lastErrors.empty());
    const auto hotKeys = manager_->registeredHotKeys();
    ASSERT_EQ(hotKeys.size(), 2u);
    EXPECT_EQ(hotKeys.at(1), ShortcutAction::cleanupSelection);
    EXPECT_EQ(hotKeys.at(2), ShortcutAction::dictateFormat);

    // Alt-Shift-C: the grab's release and the held-key watcher report one release between them.
    keyboard_->key(evdevLeftAlt, true);
    keyboard_->key(evdevLeftShift, true);
    keyboard_->key(evdevC, true);
    ASSERT_TRUE(waitForReports(1));
    keyboard_->key(evdevC, false);
    keyboard_->key(evdevLeftShift, false);
    keyboard_->key(evdevLeftAlt, false);
    ASSERT_TRUE(waitForReports(2));
    settle();
    EXPECT_EQ(reports_, (std::vector<Report>{{ShortcutAction::cleanupSelection, true},
                                             {ShortcutAction::cleanupSelection, false}}));

    // A second registration takes new ids.
    manager_->registerAll({});
    const auto again = manager_->registeredHotKeys();
    EXPECT_EQ(again.count(3), 1u);
    EXPECT_EQ(again.count(4), 1u);
}

TEST_F(X11HotkeyBackendTest, TypingPastAHeldFnKeyReportsNoReleaseOrPress) {
    // The Fn key still held when the text is typed: the typer takes it out of
    // play, and that is not the user letting go (in hold mode it would stop a
    // recording; giving it back would start one).
    manager_->registerAll({});
    platform::desktop::X11TypingOptions typing;
    typing.modifierReleaseWait = std::chrono::milliseconds(50);
    typing.onModifierEvent = [this](int evdev, bool pressed) { backend_->expectOwnKeyEvent(evdev, pressed); };
    auto typer = platform::desktop::makeX11KeyTyper(server_.display(), typing);
    ASSERT_TRUE(typer);
    keyboard_->key(evdevRightControl, true);
    ASSERT_TRUE(waitForReports(1));
    EXPECT_TRUE(typer->type("bada"));
    typer->finish();
    settle();
    EXPECT_EQ(reports_, (std::vector<Report>{{ShortcutAction::dictation, true}}));
}

TEST_F(X11HotkeyBackendTest, RightControlAloneIsTheFnShortcut) {
    manager_->registerAll({});
    ASSERT_EQ(manager_->functionOnlyActions(), std::vector<ShortcutAction>{ShortcutAction::dictation});
    keyboard_->key(evdevRightControl, true);
    keyboard_->key(evdevLeftShift, true);  // another modifier while Fn is held: nothing more
    keyboard_->key(evdevLeftShift, false);
    keyboard_->key(evdevRightControl, false);
    ASSERT_TRUE(waitForReports(2));
    settle();
    EXPECT_EQ(reports_,
              (std::vector<Report>{{ShortcutAction::dictation, true}, {ShortcutAction::dictation, false}}));
}

TEST_F(X11HotkeyBackendTest, FnWithAKeyCarriesTheHeldModifiers) {
    // Fn + Ctrl + D for dictateFormat (D is virtual key 2).
    const KeyCombo fnControlD{2, talvero::kCarbonControl | talvero::kCarbonFunctionFlag, "Fn ⌃ D", true, false};
    manager_->registerAll({{ShortcutAction::dictateFormat, fnControlD}});
    keyboard_->key(evdevRightControl, true);
    keyboard_->key(evdevD, true);  // without Ctrl: not this shortcut
    keyboard_->key(evdevD, false);
    keyboard_->key(evdevLeftControl, true);
    keyboard_->key(evdevD, true);
    keyboard_->key(evdevD, false);
    keyboard_->key(evdevLeftControl, false);
    keyboard_->key(evdevRightControl, false);
    // The Fn-only dictation default reports too: press first, release last.
    ASSERT_TRUE(waitForReports(4));
    settle();
    EXPECT_EQ(reports_, (std::vector<Report>{{ShortcutAction::dictation, true},
                                             {ShortcutAction::dictateFormat, true},
                                             {ShortcutAction::dictateFormat, false},
                                             {ShortcutAction::dictation, false}}));
}

TEST_F(X11HotkeyBackendTest, EscapeReportsCancelOnlyWhileRegistered) {
    manager_->registerAll({});
    keyboard_->key(evdevEscape, true);
    keyboard_->key(evdevEscape, false);
    settle();
    EXPECT_TRUE(reports_.empty());

    ASSERT_TRUE(manager_->registerEscape());
    keyboard_->key(evdevEscape, true);
    keyboard_->key(evdevEscape, false);
    ASSERT_TRUE(waitForReports(2));
    EXPECT_EQ(reports_, (std::vector<Report>{{ShortcutAction::cancel, true}, {ShortcutAction::cancel, false}}));

    manager_->unregisterEscape();
    reports_.clear();
    keyboard_->key(evdevEscape, true);
    keyboard_->key(evdevEscape, false);
    settle();
    EXPECT_TRUE(reports_.empty());
}

TEST_F(X11HotkeyBackendTest, CaptureModeIgnoresEveryShortcut) {
    manager_->registerAll({});
    manager_->isCapturingShortcut = true;
    keyboard_->key(evdevRightControl, true);
    keyboard_->key(evdevRightControl, false);
    keyboard_->key(evdevLeftAlt, true);
    keyboard_->key(evdevLeftShift, true);
    keyboard_->key(evdevC, true);
    keyboard_->key(evdevC, false);
    keyboard_->key(evdevLeftShift, false);
    keyboard_->key(evdevLeftAlt, false);
    settle();
    EXPECT_TRUE(reports_.empty());
}

TEST_F(X11HotkeyBackendTest, ACombinationAnotherClientHoldsIsReportedAndNotRegistered) {
    // Ctrl-Shift-K (K is virtual key 40), grabbed first by another client.
    Display* other = keyboard_->display();
    XGrabKey(other, evdevK + 8, ControlMask | ShiftMask, DefaultRootWindow(other), False, GrabModeAsync,
             GrabModeAsync);
    XSync(other, False);
    const KeyCombo controlShiftK{40, talvero::kCarbonControl | talvero::kCarbonShift, "⌃ ⇧ K", false, false};
    manager_->registerAll({{ShortcutAction::cleanupSelection, controlShiftK}});
    EXPECT_EQ(manager_->lastErrors.at(ShortcutAction::cleanupSelection),
              "That combination is already used by another app.");
    for (const auto& [id, action] : manager_->registeredHotKeys()) {
        EXPECT_NE(action, ShortcutAction::cleanupSelection) << id;
    }
}

TEST_F(X11HotkeyBackendTest, WithoutXTestTheFnShortcutFallsBackToAltSpace) {
    trusted_ = false;
    manager_->registerAll({});
    EXPECT_EQ(manager_->lastErrors.at(ShortcutAction::dictation), backend_->unwatchedKeyMessage());
    EXPECT_NE(backend_->unwatchedKeyMessage().find("XTest"), std::string::npos);
    bool fallback = false;
    for (const auto& [id, action] : manager_->registeredHotKeys()) fallback |= action == ShortcutAction::dictation;
    EXPECT_TRUE(fallback);
    keyboard_->key(evdevLeftAlt, true);
    keyboard_->key(57, true);  // Space
    keyboard_->key(57, false);
    keyboard_->key(evdevLeftAlt, false);
    ASSERT_TRUE(waitForReports(2));
    EXPECT_EQ(reports_.front(), (Report{ShortcutAction::dictation, true}));
}

TEST_F(X11HotkeyBackendTest, KeyboardStateReadsTheServer) {
    EXPECT_EQ(backend_->modifierFlags(), 0u);
    keyboard_->key(evdevLeftAlt, true);
    keyboard_->key(evdevRightControl, true);
    EXPECT_EQ(backend_->modifierFlags(), talvero::kEventFlagOption);  // Right Ctrl is Fn, not Control
    EXPECT_TRUE(backend_->isKeyDown(63));
    EXPECT_FALSE(backend_->isKeyDown(8));
    keyboard_->key(evdevRightControl, false);
    keyboard_->key(evdevLeftAlt, false);
    EXPECT_FALSE(backend_->isKeyDown(63));
    EXPECT_FALSE(backend_->isKeyDown(0xFFFF));
}

}  // namespace
