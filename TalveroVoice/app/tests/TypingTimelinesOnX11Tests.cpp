// The whole application on X11 while the user's hands do what hands do
// around the end of a dictation, drawn from a seed (harness/KeyTimeline.h):
// the shortcut's keys let go in any order with gaps of up to 300 ms, the
// letter first or last; a lock key pressed, held and let go at any moment
// from the stop to after the text arrived, or once part of the text arrived
// (held 50 to 500 ms); a modifier or another key pressed among the typing,
// by the user or by another program through XTest (an on-screen keyboard, a
// remote desktop: the typer's own keyboard device), at any moment from the
// stop to after the text arrived.
// Over a US, German, French and a two-layout keyboard (either layout
// active), the Caps Lock key as Caps Lock or as Shift Lock, every lock
// state, hold and toggle, and the shortcut with Ctrl+Alt, with Ctrl+Shift
// or Right Ctrl alone. The user's keys go to the X server's own keyboard
// device. Each time the dictated text (a vocabulary
// entry's, long enough for two chunks) either arrives exactly and is said
// typed, or is on the clipboard with the log saying why, never said typed
// when it was not; afterwards no keyboard holds a key and every lock is as
// the user's own keys left it.
//
// TV_TIMELINE_SEED sets the seed (else a fresh one, printed on failure),
// TV_TIMELINE_RUNS how many application starts (default 2) and
// TV_TIMELINES how many timelines each one meets (default 3).
#include "KeyTimeline.h"
#include "Microphone.h"
#include "RunningApplication.h"
#include "TargetWindow.h"
#include "UserHome.h"
#include "Waiting.h"
#include "X11Clipboard.h"
#include "X11Desktop.h"

#include "talvero/SettingsStore.h"

#include <gtest/gtest.h>

#include "ServerKeyboard.h"
#include "XTestKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <linux/input-event-codes.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using apptest::DictationMode;
using apptest::UserKey;

class X11Keyboard {
public:
    explicit X11Keyboard(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
    ~X11Keyboard() { XCloseDisplay(display_); }
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    XkbStateRec state() {
        XkbStateRec state{};
        XkbGetState(display_, XkbUseCoreKbd, &state);
        return state;
    }
    void lockGroup(unsigned int group) {
        XkbLockGroup(display_, XkbUseCoreKbd, group);  // what a layout switcher does
        XSync(display_, False);
    }
    unsigned int numLockMask() { return XkbKeysymToModifiers(display_, XK_Num_Lock); }
    // Whether another client grabs the key with exactly these modifiers (a
    // grab of ours is refused then).
    bool grabbedElsewhere(int evdev, unsigned int modifiers) {
        static bool refused = false;
        refused = false;
        XSync(display_, False);
        const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) {
            refused = true;
            return 0;
        });
        const auto keycode = static_cast<unsigned int>(evdev + 8);
        XGrabKey(display_, static_cast<int>(keycode), modifiers, DefaultRootWindow(display_), False, GrabModeAsync,
                 GrabModeAsync);
        XSync(display_, False);
        if (!refused) XUngrabKey(display_, static_cast<int>(keycode), modifiers, DefaultRootWindow(display_));
        XSync(display_, False);
        XSetErrorHandler(previous);
        return refused;
    }
    // Every key down on the core keyboard (what applications see).
    std::vector<int> keysDown() {
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        std::vector<int> down;
        for (int code = 8; code < 256; ++code) {
            if (keys[code / 8] & (1 << (code % 8))) down.push_back(code - 8);
        }
        return down;
    }

private:
    Display* display_;
};

std::string joined(const std::vector<int>& keys) {
    std::string text;
    for (const int key : keys) text += (text.empty() ? "" : " ") + std::to_string(key);
    return text;
}

TEST(TypingTimelinesOnX11, TheTextIsExactOrCopiedSayingWhyAndTheKeyboardIsLeftAsTheUserLeftIt) {
    apptest::TimelineRuns runs;
    SCOPED_TRACE("TV_TIMELINE_SEED=" + std::to_string(runs.seed));
    const auto draw = [&runs](int low, int high) { return runs.draw(low, high); };
    const UserKey keys[] = {UserKey::ctrlAlt('k'), UserKey::ctrlShift('d'), UserKey::rightCtrl()};
    apptest::TimelineTally tally;  // what passed, printed also where a failure ends the test

    for (unsigned long run = 0; run < runs.runs; ++run) {
        const apptest::TimelineLayout& layout = runs.pick(apptest::timelineLayouts());
        const UserKey& key = keys[draw(0, static_cast<int>(std::size(keys)) - 1)];
        const DictationMode mode = draw(0, 1) ? DictationMode::toggle : DictationMode::hold;
        // The Caps Lock key locks Shift instead: every key's state then carries Shift.
        const bool shiftLock = draw(0, 1);
        const std::string setup = std::string(layout.name) + (shiftLock ? " with Shift Lock" : "") + ", " +
                                  key.combo.shownText() + (mode == DictationMode::toggle ? " toggled" : " held");
        SCOPED_TRACE(setup);
        std::printf("start %lu: %s\n", run + 1, setup.c_str());

        apptest::X11Desktop desktop({.windowManager = true});
        ASSERT_TRUE(desktop.ready()) << desktop.problem();
        apptest::Microphone microphone;
        ASSERT_TRUE(microphone.ready());
        ASSERT_EQ(std::system(("DISPLAY=" + desktop.display() + " setxkbmap -layout " + layout.layouts +
                               (shiftLock ? " -option caps:shiftlock" : ""))
                                  .c_str()),
                  0);
        X11Keyboard keyboard(desktop.display());
        const apptest::UserHome home({.dictationKey = key, .mode = mode, .vocabulary = {{apptest::kTimelineWord, layout.text}}});
        apptest::RunningApplication app(desktop, home, microphone);
        ASSERT_TRUE(app.waitUntilReady());
        apptest::TargetWindow field(desktop);
        ASSERT_TRUE(field.waitUntilFocused());
        desktoptest::ServerKeyboard& hands = desktop.keyboard();
        const unsigned int capsLock = shiftLock ? ShiftMask : LockMask;
        // A lone Shift tap ends Shift Lock on X, so with it the other key is never Shift.
        std::vector<int> otherKeys = {KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTMETA, KEY_F9};
        if (!shiftLock) otherKeys.insert(otherKeys.begin(), KEY_LEFTSHIFT);
        const unsigned int numLock = keyboard.numLockMask();
        // The modifiers of a shortcut with a letter.
        unsigned int shortcutMask = 0;
        for (const int code : key.keys) {
            shortcutMask |= code == KEY_LEFTCTRL ? ControlMask
                            : code == KEY_LEFTALT ? Mod1Mask
                            : code == KEY_LEFTSHIFT ? ShiftMask
                            : code == KEY_LEFTMETA ? Mod4Mask
                                                   : 0u;
        }
        const bool shortcutLacksShift = key.keys.size() > 1 && !(shortcutMask & ShiftMask);

        for (unsigned long n = 0; n < runs.perRun; ++n) {
            ++tally.met;
            // The keyboard as the user set it before this dictation.
            const unsigned int group = static_cast<unsigned int>(draw(0, static_cast<int>(layout.groups) - 1));
            const unsigned int locks = (draw(0, 1) ? capsLock : 0) | (draw(0, 1) ? numLock : 0);
            keyboard.lockGroup(group);
            const unsigned int now = keyboard.state().locked_mods;
            if ((now ^ locks) & capsLock) hands.tap(KEY_CAPSLOCK);
            if ((now ^ locks) & numLock) hands.tap(KEY_NUMLOCK);
            ASSERT_EQ(keyboard.state().locked_mods, locks);
            if (shortcutLacksShift) {
                // The application follows Shift Lock: it takes the shortcut plus Shift only while Shift is
                // locked, and leaves it to other programs otherwise.
                const bool shiftLocked = locks & ShiftMask;
                ASSERT_TRUE(apptest::waitUntil(
                    [&] { return keyboard.grabbedElsewhere(key.keys.back(), shortcutMask | ShiftMask) == shiftLocked; },
                    apptest::kStepDeadline,
                    std::string("the shortcut plus Shift to be ") + (shiftLocked ? "the application's" : "free")));
            }
            const apptest::Timeline timeline = apptest::drawTimeline(
                {std::vector<int>(key.keys.begin(), key.keys.end()), mode, {KEY_CAPSLOCK, KEY_NUMLOCK},
                 otherKeys, apptest::codePoints(layout.text), true},
                runs.random);
            SCOPED_TRACE("timeline " + std::to_string(n + 1) + ", layout " + std::to_string(group) + ", locks " +
                         std::to_string(locks) + ": " + timeline.describe());

            const std::string before = field.text();
            const int started = app.recordingsStarted();
            const int finished = app.finishedDictations();
            const int transcribed = app.logCount("dictation: transcribed ");
            app.press(key);
            if (mode == DictationMode::toggle) app.release(key);
            ASSERT_TRUE(app.waitForRecording(started + 1));
            ASSERT_TRUE(app.speak(apptest::kTimelineWord));
            {
                // Its own connection to the server's keyboard device; another program's to XTest's.
                desktoptest::ServerKeyboard theirHands(desktop.display());
                desktoptest::XTestKeyboard anotherProgram(desktop.display());
                apptest::TimelinePlayer player(
                    timeline, [&theirHands](int code, bool down) { theirHands.key(code, down); },
                    [&] { return field.text().size() > before.size() || app.finishedDictations() > finished; },
                    [&] {
                        const std::string now = field.text();
                        return now.starts_with(before) ? apptest::codePoints(now.substr(before.size())) : 0;
                    },
                    [&] { return app.finishedDictations() > finished; },
                    [&anotherProgram](int code, bool down) { anotherProgram.key(code, down); });
                ASSERT_TRUE(apptest::waitUntil([&] { return app.finishedDictations() > finished; }, apptest::kStepDeadline,
                                               "the dictation to finish", [&] { return app.log(); }));
            }
            // This dictation's own delivery line, never an earlier one's.
            ASSERT_GT(app.logCount("dictation: transcribed "), transcribed) << app.lastLogLine("dictation: ");
            const std::string delivery = app.lastLogLine("dictation: transcribed ");
            if (delivery.find("; typed into the focused window") != std::string::npos) {
                // Said typed: every character arrived as dictated.
                ++tally.typed;
                EXPECT_TRUE(field.waitForText(before + layout.text)) << delivery;
            } else {
                // Copied, saying why, with the whole text on the clipboard.
                const auto reason = delivery.find("copied to the clipboard: ");
                EXPECT_NE(reason, std::string::npos) << delivery;
                EXPECT_EQ(apptest::readX11Clipboard(desktop.display()), std::optional<std::string>(layout.text))
                    << delivery;
                std::printf("  copied: %s\n", delivery.substr(delivery.find("; ") + 2).c_str());
            }
            // No keyboard holds a key (the user's are all up), and the locks are as the user left them.
            EXPECT_TRUE(apptest::waitUntil([&] { return keyboard.keysDown().empty(); }, apptest::kStepDeadline,
                                           "no key to be down", [&] { return joined(keyboard.keysDown()); }));
            // A modifier pressed back for the hand goes up on XTest's keyboard once the hand lets go.
            EXPECT_TRUE(apptest::waitUntil([&] { return hands.xtestKeys().empty(); }, apptest::kStepDeadline,
                                           "XTest's keyboard to hold no key", [&] { return joined(hands.xtestKeys()); }));
            const unsigned int toggled = timeline.lockKey == KEY_CAPSLOCK ? capsLock
                                         : timeline.lockKey == KEY_NUMLOCK ? numLock
                                                                            : 0;
            EXPECT_EQ(keyboard.state().locked_mods, locks ^ toggled);
            EXPECT_EQ(keyboard.state().locked_group, static_cast<int>(group));
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
