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

#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <string>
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

void PrintTo(const Report& report, std::ostream* out) {
    *out << talvero::rawValue(report.action) << (report.pressed ? " down" : " up");
}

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

    // The same keys registered again keep their grabs and ids.
    manager_->registerAll({});
    EXPECT_EQ(manager_->registeredHotKeys(), hotKeys);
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

// The server's keys with a hook around each request a registration makes, so
// that the user's keys can go down or up at every step of it.
class SteppedKeys final : public platform::desktop::GlobalKeys {
    template <typename Call>
    auto around(Call call) {
        if (step) step();
        struct After {
            const std::function<void()>& step;
            ~After() {
                if (step) step();
            }
        } after{step};
        return call();
    }

public:
    explicit SteppedKeys(std::unique_ptr<platform::desktop::GlobalKeys> keys) : keys_(std::move(keys)) {}
    std::function<void()> step;  // while set, called before and after each request

    platform::desktop::GrabResult grab(std::uint32_t id, int evdevCode,
                                       platform::desktop::GrabModifiers modifiers) override {
        return around([&] { return keys_->grab(id, evdevCode, modifiers); });
    }
    void ungrab(std::uint32_t id) override { around([&] { keys_->ungrab(id); }); }
    void ungrabAll() override { around([&] { keys_->ungrabAll(); }); }
    void setRawEventsEnabled(bool enabled) override { around([&] { keys_->setRawEventsEnabled(enabled); }); }
    int fileDescriptor() const override { return keys_->fileDescriptor(); }
    bool hasQueuedEvents() override { return keys_->hasQueuedEvents(); }
    std::vector<platform::desktop::GlobalKeyEvent> readEvents() override { return keys_->readEvents(); }
    std::vector<int> keysDown() override {
        return around([&] { return keys_->keysDown(); });
    }

private:
    std::unique_ptr<platform::desktop::GlobalKeys> keys_;
};

// The shortcuts registered again while the user taps or holds one (the
// window became active, another shortcut changed): a press or release at any
// step of it is reported, once and in order, like any other. Generated: a
// seeded pick per case of the shortcut (Right Ctrl alone, Ctrl+Alt+K, Fn
// with Shift+D), whether another action's keys change, and the steps at
// which its keys go down and up, from before the registration to after it
// (TV_REGISTRATION_KEY_SEED sets the seed, TV_REGISTRATION_KEY_CASES the
// number of cases).
TEST(X11HotkeyBackendRegistration, AShortcutPressedAtAnyStepOfARegistrationIsReported) {
    const std::uint64_t seed = [] {
        const char* value = std::getenv("TV_REGISTRATION_KEY_SEED");
        return value ? std::strtoull(value, nullptr, 0) : std::uint64_t{std::random_device{}()};
    }();
    const int cases = [] {
        const char* value = std::getenv("TV_REGISTRATION_KEY_CASES");
        return value ? std::max(1, std::atoi(value)) : 60;
    }();
    SCOPED_TRACE("TV_REGISTRATION_KEY_SEED=" + std::to_string(seed));
    std::mt19937_64 random(seed);

    tvtest::XvfbFixture server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    auto real = platform::desktop::makeX11GlobalKeys(server.display());
    ASSERT_TRUE(real);
    auto stepped = std::make_unique<SteppedKeys>(std::move(real));
    SteppedKeys& keys = *stepped;
    std::function<void()> trustedStep;
    auto backend = std::make_shared<talvero::desktop::X11HotkeyBackend>(std::move(stepped), [&trustedStep] {
        if (trustedStep) trustedStep();
        return true;
    });
    auto timers = std::make_shared<talvero::desktop::QtTimerScheduler>();
    HotkeyManager manager(backend, backend, timers);
    backend->setReceiver(&manager);
    std::vector<Report> reports;
    manager.onPress = [&reports](ShortcutAction action) { reports.push_back({action, true}); };
    manager.onRelease = [&reports](ShortcutAction action) { reports.push_back({action, false}); };
    TestKeyboard keyboard(server.display());

    using talvero::kCarbonControl;
    using talvero::kCarbonFunctionFlag;
    using talvero::kCarbonOption;
    using talvero::kCarbonShift;
    const KeyCombo controlAltK{40, kCarbonControl | kCarbonOption, "Ctrl+Alt+K", false, false};
    const KeyCombo fnShiftD{2, kCarbonFunctionFlag | kCarbonShift, "Fn Shift D", true, false};
    const KeyCombo controlAltL{37, kCarbonControl | kCarbonOption, "Ctrl+Alt+L", false, false};
    struct Shortcut {
        const char* name;
        std::vector<int> keys;  // pressed in this order, let go in the other
        std::map<ShortcutAction, KeyCombo> combos;
        std::vector<Report> reported;  // for one press and release
    };
    const Shortcut shortcuts[] = {
        {"Right Ctrl alone",
         {evdevRightControl},
         {},
         {{ShortcutAction::dictation, true}, {ShortcutAction::dictation, false}}},
        {"Ctrl+Alt+K", {evdevLeftControl, evdevLeftAlt, evdevK}, {{ShortcutAction::dictation, controlAltK}},
         {{ShortcutAction::dictation, true}, {ShortcutAction::dictation, false}}},
        {"Fn+Shift+D", {evdevRightControl, evdevLeftShift, evdevD}, {{ShortcutAction::dictateFormat, fnShiftD}},
         {{ShortcutAction::dictation, true},
          {ShortcutAction::dictateFormat, true},
          {ShortcutAction::dictateFormat, false},
          {ShortcutAction::dictation, false}}},
    };
    // Escape ends each case: once its cancel is reported, every key before it was read.
    const std::vector<Report> escapeTap{{ShortcutAction::cancel, true}, {ShortcutAction::cancel, false}};
    constexpr int lastStep = 16;  // later steps than a registration has come after it
    for (int c = 0; c < cases; ++c) {
        const Shortcut& shortcut = shortcuts[random() % std::size(shortcuts)];
        const bool otherChanges = random() % 2 != 0;
        const int pressAt = static_cast<int>(random() % (lastStep + 1)) - 1;  // -1: before it
        const int releaseAt = pressAt + static_cast<int>(random() % (lastStep + 1 - pressAt));
        SCOPED_TRACE("case " + std::to_string(c) + ": " + shortcut.name + " down at step " + std::to_string(pressAt) +
                     ", up at step " + std::to_string(releaseAt) +
                     (otherChanges ? ", another shortcut's keys changing" : ", nothing changing"));
        auto combos = shortcut.combos;
        manager.registerAll(combos);
        manager.registerEscape();
        reports.clear();

        int step = 0;
        bool down = false;
        bool up = false;
        const auto press = [&] {
            for (const int key : shortcut.keys) keyboard.key(key, true);
            down = true;
        };
        const auto release = [&] {
            for (auto key = shortcut.keys.rbegin(); key != shortcut.keys.rend(); ++key) keyboard.key(*key, false);
            up = true;
        };
        const auto atStep = [&] {
            if (!down && step == pressAt) press();
            if (down && !up && step == releaseAt) release();
            ++step;
        };
        if (pressAt < 0) press();
        if (otherChanges) combos[ShortcutAction::cleanupSelection] = controlAltL;
        keys.step = atStep;
        trustedStep = atStep;
        manager.registerAll(combos);
        keys.step = nullptr;
        trustedStep = nullptr;
        if (!down) press();
        if (!up) release();
        keyboard.key(evdevEscape, true);
        keyboard.key(evdevEscape, false);
        std::vector<Report> expected = shortcut.reported;
        expected.insert(expected.end(), escapeTap.begin(), escapeTap.end());
        const bool ended = QTest::qWaitFor(
            [&] {
                return reports.size() >= 2 && reports[reports.size() - 2] == escapeTap.front() &&
                       reports.back() == escapeTap.back();
            },
            20000);
        EXPECT_TRUE(ended) << "Escape's tap after the case was not reported";
        ASSERT_EQ(reports, expected);
        manager.unregisterEscape();
    }
}

}  // namespace
