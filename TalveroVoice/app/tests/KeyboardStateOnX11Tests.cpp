// The whole application on X11 under the keyboard states a user may have
// set: locks (Caps Lock, Num Lock), a layout with its group
// active, and the shortcut's modifiers let go before the text is typed, as
// it arrives, after it arrived, or after the application was told to end
// (SIGTERM). The user's keys are pressed on the X server's own keyboard
// device. Each time the dictated text arrives exactly, the locks stay as the
// user set them, and afterwards no keyboard (XTest's included) holds a key
// the user does not hold; after the SIGTERM the next start types exactly.
// Each layout meets every lock, and the moments go round the locks from one
// layout to the next, so that every lock meets every moment (the typer's
// own tests run every combination).
#include "Microphone.h"
#include "RunningApplication.h"
#include "TargetWindow.h"
#include "UserHome.h"
#include "Waiting.h"
#include "X11Desktop.h"

#include <gtest/gtest.h>

#include "ServerKeyboard.h"

#include <X11/XKBlib.h>

#include <linux/input-event-codes.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using apptest::DictationMode;
using apptest::UserKey;

struct Layout {
    const char* name;
    const char* layouts;  // setxkbmap's
    unsigned int group;   // the active one
    const char* text;     // dictated; a character or two the layout types only with AltGr or not at all
    UserKey key;          // the user's dictation key, held
    std::size_t turn;     // which moment goes with which lock (see below)
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name << " \"" << layout.text << "\""; }

struct Lock {
    const char* name;
    std::vector<int> keys;  // tapped on the user's keyboard to set it, and again to clear it
};

// The shortcut's modifiers, let go at one of these moments.
enum class Moment { beforeTyping, asTheTextArrives, afterTheText, afterSigterm };

const char* momentName(Moment moment) {
    switch (moment) {
    case Moment::beforeTyping: return "let go before typing";
    case Moment::asTheTextArrives: return "let go as the text arrives";
    case Moment::afterTheText: return "let go after the text arrived";
    case Moment::afterSigterm: return "let go after the application ended on SIGTERM";
    }
    return "";
}

class KeyboardStateOnX11 : public ::testing::TestWithParam<Layout> {
protected:
    // Locked modifiers and group, as the server's core keyboard has them.
    std::pair<unsigned int, int> locks(const apptest::X11Desktop& desktop) {
        Display* display = XOpenDisplay(desktop.display().c_str());
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        XCloseDisplay(display);
        return {state.locked_mods, state.locked_group};
    }
    static int run(const apptest::X11Desktop& desktop, const std::string& command) {
        return std::system(("DISPLAY=" + desktop.display() + " " + command).c_str());
    }
    static void lockGroup(const apptest::X11Desktop& desktop, unsigned int group) {
        Display* display = XOpenDisplay(desktop.display().c_str());
        XkbLockGroup(display, XkbUseCoreKbd, group);  // what a layout switcher does
        XCloseDisplay(display);
    }
};

TEST_P(KeyboardStateOnX11, TheTextArrivesExactlyAndTheKeyboardIsLeftAsTheUserHoldsIt) {
    const Layout& layout = GetParam();
    apptest::X11Desktop desktop({.windowManager = true});
    ASSERT_TRUE(desktop.ready()) << desktop.problem();
    apptest::Microphone microphone;
    ASSERT_TRUE(microphone.ready());
    const UserKey& key = layout.key;
    const apptest::UserHome home({.dictationKey = key, .mode = DictationMode::hold});
    desktoptest::ServerKeyboard& hands = desktop.keyboard();
    const std::vector<int> modifiers(key.keys.begin(), key.keys.end() - 1);
    const int letter = key.keys.back();

    // (Shift Lock is the typer's own tests': under it the server adds Shift
    // to the dictation key, which then is another combination.)
    const std::vector<Lock> lockStates = {
        {"no lock", {}},
        {"Caps Lock", {KEY_CAPSLOCK}},
        {"Num Lock", {KEY_NUMLOCK}},
    };
    ASSERT_EQ(run(desktop, std::string("setxkbmap -layout ") + layout.layouts), 0);
    lockGroup(desktop, layout.group);
    auto app = std::make_unique<apptest::RunningApplication>(desktop, home, microphone);
    ASSERT_TRUE(app->waitUntilReady());
    auto field = std::make_unique<apptest::TargetWindow>(desktop);
    ASSERT_TRUE(field->waitUntilFocused());
    std::string expected;
    int dictations = 0;
    for (std::size_t lockIndex = 0; lockIndex < lockStates.size(); ++lockIndex) {
        const Lock& lock = lockStates[lockIndex];
        for (const int k : lock.keys) {
            desktop.key(k, true);
            desktop.key(k, false);
        }
        const auto set = locks(desktop);
        ASSERT_EQ(set.second, static_cast<int>(layout.group));
        ASSERT_EQ(set.first != 0, !lock.keys.empty()) << lock.name;
        const Moment letGo[] = {Moment::beforeTyping, Moment::asTheTextArrives, Moment::afterTheText};
        std::vector<Moment> moments = {letGo[(lockIndex + layout.turn) % 3]};
        // Ending on SIGTERM and starting again, once per layout, each under another lock.
        if (lockIndex == layout.turn % lockStates.size()) moments.push_back(Moment::afterSigterm);
        for (const Moment moment : moments) {
            SCOPED_TRACE(std::string(layout.name) + ", " + lock.name + ", " + momentName(moment));
            const int typedBefore = app->logCount("; typed into the focused window");
            app->press(key);
            ASSERT_TRUE(app->waitForLog("dictation: recording started", ++dictations));
            ASSERT_TRUE(app->speak(layout.text));
            if (moment == Moment::beforeTyping) {
                app->release(key);
            } else {
                desktop.key(letter, false);  // the dictation ends; the modifiers stay down
            }
            if (moment == Moment::asTheTextArrives) {
                ASSERT_TRUE(apptest::waitUntil([&] { return field->text().size() > expected.size(); },
                                               apptest::kStepDeadline, "the text to start arriving"));
                for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) desktop.key(*it, false);
            }
            ASSERT_TRUE(app->waitForLog("; typed into the focused window", typedBefore + 1));
            expected += layout.text;
            EXPECT_TRUE(field->waitForText(expected));
            if (moment == Moment::afterTheText) {
                for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) desktop.key(*it, false);
            }
            if (moment == Moment::afterSigterm) {
                app->signal(SIGTERM);
                ASSERT_TRUE(app->waitForExit());
                EXPECT_EQ(app->status(), 0) << app->statusText();  // it quit, the signal did not end it
                for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) desktop.key(*it, false);
            }
            EXPECT_TRUE(apptest::waitUntil([&] { return hands.xtestKeys().empty(); }, apptest::kStepDeadline,
                                           "XTest's keyboard to hold no key"))
                << hands.xtestKeys().size() << " keys held, the first " << hands.xtestKeys().front();
            EXPECT_TRUE(hands.handKeys().empty());
            EXPECT_EQ(locks(desktop), set);
            if (moment == Moment::afterSigterm) {
                // The next start types exactly, into a window the user brings to the front.
                field.reset();
                app = std::make_unique<apptest::RunningApplication>(desktop, home, microphone);
                ASSERT_TRUE(app->waitUntilReady());
                field = std::make_unique<apptest::TargetWindow>(desktop);
                ASSERT_TRUE(field->waitUntilFocused());
                dictations = 0;
                ASSERT_TRUE(app->dictate(key, DictationMode::hold, layout.text));
                expected = layout.text;
                EXPECT_TRUE(field->waitForText(expected));
                EXPECT_TRUE(apptest::waitUntil([&] { return hands.xtestKeys().empty(); }, apptest::kStepDeadline,
                                               "XTest's keyboard to hold no key"));
                EXPECT_EQ(locks(desktop), set);
                dictations = 1;
            }
        }
        for (const int k : lock.keys) {
            desktop.key(k, true);
            desktop.key(k, false);
        }
        ASSERT_EQ(locks(desktop).first, 0u) << lock.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KeyboardStateOnX11,
    ::testing::Values(Layout{"us", "us", 0, "Hi Bob 42 \u00E9", UserKey::ctrlShift('d'), 0},
                      Layout{"de", "de", 0, "Gr\u00FC\u00DF 5 @ z", UserKey::ctrlAlt('k'), 1},
                      Layout{"fr", "fr", 0, "O\u00F9 \u00E9t\u00E9 7 a", UserKey::ctrlShift('d'), 2},
                      Layout{"us_de_with_de_active", "us,de", 1, "yz Z\u00DF 3", UserKey::ctrlAlt('k'), 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
