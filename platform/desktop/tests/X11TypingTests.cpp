// Typing into a focused window of a private X server, under several keyboard
// layouts, and reading the frontmost application.
// GoogleTest comes before the X headers, whose macros (None, Bool) it would trip on.
#include <gtest/gtest.h>

#include "platform/desktop/ActiveApplication.h"
#include "platform/desktop/KeyTyper.h"

#include <XvfbFixture.h>

#include "KeyReceiver.h"
#include "ServerKeyboard.h"
#include "XTestKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <utility>
#include <vector>

namespace {

using platform::desktop::KeyModifiers;

class X11TypingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server_.ready()) << "Xvfb did not start"; }

    // Keycodes without any symbol on the server right now.
    int freeKeyCount() {
        Display* display = XOpenDisplay(server_.display().c_str());
        int minimum = 0, maximum = 0, perKey = 0;
        XDisplayKeycodes(display, &minimum, &maximum);
        KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minimum), maximum - minimum + 1, &perKey);
        int count = 0;
        for (int code = 0; code <= maximum - minimum; ++code) {
            bool empty = true;
            for (int k = 0; k < perKey; ++k) empty = empty && map[code * perKey + k] == NoSymbol;
            count += empty;
        }
        XFree(map);
        XCloseDisplay(display);
        return count;
    }

    tvtest::XvfbFixture server_;
};

// Counts the keymap changes the server announces to every client (each one
// makes toolkits reload their keymap).
class KeymapWatcher {
public:
    explicit KeymapWatcher(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        XkbQueryExtension(display_, &opcode, &event_, &error, &major, &minor);
        XkbSelectEvents(display_, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask);
        XSync(display_, False);
    }
    ~KeymapWatcher() { XCloseDisplay(display_); }
    KeymapWatcher(const KeymapWatcher&) = delete;
    KeymapWatcher& operator=(const KeymapWatcher&) = delete;

    // Announcements so far of changes the server made before this call.
    int changes() {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            const auto* any = reinterpret_cast<const XkbAnyEvent*>(&event);
            if (event.type == event_ && any->xkb_type == XkbMapNotify) ++changes_;
        }
        return changes_;
    }

private:
    Display* display_;
    int event_ = 0;
    int changes_ = 0;
};

TEST_F(X11TypingTest, TypesExactlyUnderEachLayout) {
    struct Case {
        const char* layout;
        std::string text;
    };
    const Case cases[] = {
        {"us", "Hello, World! (1+2)*3 = 9; \"quotes\" ~ \tend\n"},
        {"de", "Gr\u00FC\u00DFe aus K\u00F6ln: \u00DF, \u20AC 5 @ home, caf\u00E9 \U0001F600"},
        {"fr", "O\u00F9 est l'\u00E9t\u00E9 ? \u00C0 bient\u00F4t, \u00E7a va ! \u00BD \u2603 \u00E6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        ASSERT_EQ(server_.run(std::string("setxkbmap ") + c.layout), 0);
        const int freeBefore = freeKeyCount();
        desktoptest::KeyReceiver receiver(server_.display());
        ASSERT_TRUE(receiver.ok());
        auto typer = platform::desktop::makeX11KeyTyper(server_.display());
        ASSERT_TRUE(typer);
        EXPECT_TRUE(typer->type(c.text));
        EXPECT_EQ(receiver.waitForText(c.text.size()), c.text);
        typer->finish();
        typer.reset();
        EXPECT_EQ(freeKeyCount(), freeBefore);  // borrowed keys are given back
    }
}

TEST_F(X11TypingTest, AnApplicationThatReadsItsKeysLateStillGetsEveryBorrowedCharacter) {
    const std::pair<const char*, std::string> cases[] = {
        {"us", "caf\u00E9 \u00DF \U0001F44D ok"},
        {"fr", "bient\u00F4t \U0001F44D \u00DF"},
    };
    for (const auto& [layout, text] : cases) {
        SCOPED_TRACE(layout);
        ASSERT_EQ(server_.run(std::string("setxkbmap ") + layout), 0);
        const int freeBefore = freeKeyCount();
        desktoptest::KeyReceiver receiver(server_.display());
        ASSERT_TRUE(receiver.ok());
        auto typer = platform::desktop::makeX11KeyTyper(server_.display());
        ASSERT_TRUE(typer);
        // Busy for the whole insertion: it reads its keys only after typing is over.
        receiver.pause();
        EXPECT_TRUE(typer->type(text));
        typer->finish();
        receiver.resume();
        EXPECT_EQ(receiver.waitForText(text.size()), text);

        // The same characters again take the keys they already have: no
        // keymap change for every client to reload.
        KeymapWatcher watcher(server_.display());
        EXPECT_TRUE(typer->type(text));
        typer->finish();
        EXPECT_EQ(receiver.waitForText(2 * text.size()), text + text);
        EXPECT_EQ(watcher.changes(), 0);

        EXPECT_LT(freeKeyCount(), freeBefore);  // still lent between insertions
        typer.reset();
        EXPECT_EQ(freeKeyCount(), freeBefore);  // and given back when typing ends for good
    }
}

TEST_F(X11TypingTest, ATyperKeptAcrossLayoutChangesTypesEveryCharacter) {
    // A new layout replaces the whole keymap, borrowed keys included.
    const std::string text = "\u00DF \u20AC \u00E9 \U0001F44D \u00E7";
    auto typer = platform::desktop::makeX11KeyTyper(server_.display());
    ASSERT_TRUE(typer);
    int freeBefore = 0;
    for (const char* layout : {"us", "de", "us", "fr"}) {
        SCOPED_TRACE(layout);
        ASSERT_EQ(server_.run(std::string("setxkbmap ") + layout), 0);
        freeBefore = freeKeyCount();
        desktoptest::KeyReceiver receiver(server_.display());
        ASSERT_TRUE(receiver.ok());
        EXPECT_TRUE(typer->type(text));
        typer->finish();
        EXPECT_EQ(receiver.waitForText(text.size()), text);
    }
    typer.reset();
    EXPECT_EQ(freeKeyCount(), freeBefore);
}

TEST_F(X11TypingTest, KeysLentByATyperThatWasKilledAreGivenBackByTheNextToStart) {
    ASSERT_EQ(server_.run("setxkbmap us"), 0);
    const int freeBefore = freeKeyCount();
    // A typer that is alive keeps its key through another's start.
    auto alive = platform::desktop::makeX11KeyTyper(server_.display());
    ASSERT_TRUE(alive);
    EXPECT_TRUE(alive->type("\u00E9"));
    alive->finish();

    // Forked before any other thread of this process runs.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        auto typer = platform::desktop::makeX11KeyTyper(server_.display());
        const bool typed = typer && typer->type("\u00DF \u20AC \U0001F44D");
        const char done = typed ? 1 : 0;
        if (::write(ready[1], &done, 1) != 1) ::_exit(2);
        for (;;) ::pause();  // killed here, its keys still lent
    }
    ::close(ready[1]);
    char typed = 0;
    pollfd report{ready[0], POLLIN, 0};
    const bool reported = ::poll(&report, 1, 60'000) == 1 && ::read(ready[0], &typed, 1) == 1;
    ::close(ready[0]);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(reported && typed) << "the child did not type";
    EXPECT_EQ(freeKeyCount(), freeBefore - 4);  // its three and the live typer's one

    auto next = platform::desktop::makeX11KeyTyper(server_.display());
    ASSERT_TRUE(next);
    EXPECT_EQ(freeKeyCount(), freeBefore - 1);  // given back at the start, before any typing

    desktoptest::KeyReceiver receiver(server_.display());
    ASSERT_TRUE(receiver.ok());
    const std::string text = "\u00DF \u00E9";
    EXPECT_TRUE(next->type("\u00DF "));
    next->finish();
    EXPECT_TRUE(alive->type("\u00E9"));
    alive->finish();
    EXPECT_EQ(receiver.waitForText(text.size()), text);
    alive.reset();
    next.reset();
    EXPECT_EQ(freeKeyCount(), freeBefore);
}

// evdev codes of the modifier keys a shortcut leaves held.
struct HeldKey {
    const char* name;
    int evdev;
};
constexpr HeldKey heldKeys[] = {{"Ctrl", 29},  {"Alt", 56},   {"Shift", 42},
                                {"Super", 125}, {"AltGr", 100}, {"Right Ctrl", 97}};
constexpr int evdevSpace = 57;

TEST_F(X11TypingTest, AModifierTheUserStillHoldsNeverReachesTheTypedText) {
    const std::pair<const char*, std::string> layouts[] = {
        {"us", "bada wq Hello, World! (1+2) \u00E9\n"},
        {"de", "bada Gr\u00FC\u00DFe @ \u20AC 5, K\u00F6ln"},
        {"fr", "bada O\u00F9 \u00E9t\u00E9 ? \u00E7a \u00C0 1"},
    };
    for (const auto& [layout, text] : layouts) {
        ASSERT_EQ(server_.run(std::string("setxkbmap ") + layout), 0);
        for (const auto& held : heldKeys) {
            SCOPED_TRACE(std::string(layout) + ", " + held.name + " held");
            desktoptest::KeyReceiver receiver(server_.display());
            ASSERT_TRUE(receiver.ok());
            std::vector<std::pair<int, bool>> announced;
            auto typer = platform::desktop::makeX11KeyTyper(
                server_.display(), {std::chrono::milliseconds(50),
                                    [&announced](int evdev, bool pressed) { announced.emplace_back(evdev, pressed); }});
            ASSERT_TRUE(typer);
            desktoptest::XTestKeyboard user(server_.display());
            user.key(held.evdev, true);  // held past the wait

            EXPECT_TRUE(typer->type(text));
            EXPECT_TRUE(typer->press(XK_Return, {}));
            typer->finish();
            EXPECT_EQ(receiver.waitForText(text.size() + 1), text + "\n");
            EXPECT_EQ(receiver.modifiedPresses(), "");
            // Taken out of play and announced; held by no keyboard, so it stays up.
            EXPECT_EQ(announced, (std::vector<std::pair<int, bool>>{{held.evdev, false}}));
            char keys[32] = {};
            XQueryKeymap(user.display(), keys);
            const int keycode = held.evdev + 8;
            EXPECT_FALSE(keys[keycode / 8] & (1 << (keycode % 8)));
            user.key(held.evdev, false);
        }
    }
}

TEST_F(X11TypingTest, TheFormatShortcutHeldWholeNeverShiftsOrAltsTheText) {
    // Alt+Shift+Space still down: all three go out of play (a space typed while
    // Space is down would be a repeat, not a key of its own).
    // Pressed before the window takes the focus: in use the shortcut's grab takes these.
    desktoptest::XTestKeyboard user(server_.display());
    user.key(heldKeys[1].evdev, true);
    user.key(heldKeys[2].evdev, true);
    user.key(evdevSpace, true);
    desktoptest::KeyReceiver receiver(server_.display());
    std::vector<std::pair<int, bool>> announced;
    auto typer = platform::desktop::makeX11KeyTyper(
        server_.display(), {std::chrono::milliseconds(50),
                            [&announced](int evdev, bool pressed) { announced.emplace_back(evdev, pressed); }});
    ASSERT_TRUE(typer);
    const std::string text = "bada, the Format shortcut: ok";
    EXPECT_TRUE(typer->type(text));
    typer->finish();
    EXPECT_EQ(receiver.waitForText(text.size()), text);
    EXPECT_EQ(receiver.modifiedPresses(), "");
    EXPECT_EQ(announced, (std::vector<std::pair<int, bool>>{
                             {heldKeys[2].evdev, false}, {heldKeys[1].evdev, false}, {evdevSpace, false}}));
    user.key(evdevSpace, false);
}

TEST_F(X11TypingTest, TheWaitForHeldKeysEndsWhenAShortcutIsLetGoSoonAfter) {
    // A toggle tap of 0.12 s and one of 0.4 s: the text is ready before the
    // key is up. The wait runs off the typing thread, as the application runs it.
    for (const int tapMs : {120, 400}) {
        for (const auto& held : {heldKeys[0], heldKeys[5]}) {
            SCOPED_TRACE(std::string(held.name) + " for " + std::to_string(tapMs) + " ms");
            desktoptest::KeyReceiver receiver(server_.display());
            std::vector<std::pair<int, bool>> announced;
            auto typer = platform::desktop::makeX11KeyTyper(
                server_.display(),
                {std::chrono::milliseconds(1000), [&announced](int evdev, bool pressed) {
                     announced.emplace_back(evdev, pressed);
                 }});
            ASSERT_TRUE(typer);
            desktoptest::XTestKeyboard user(server_.display());
            user.key(held.evdev, true);
            std::thread letGo([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(tapMs));
                desktoptest::XTestKeyboard(server_.display()).key(held.evdev, false);
            });
            const std::string text = "bada dw Hello";
            std::thread waiting([&typer] { EXPECT_TRUE(typer->waitForHeldKeys()); });
            waiting.join();
            EXPECT_TRUE(typer->type(text));
            typer->finish();
            letGo.join();
            EXPECT_EQ(receiver.waitForText(text.size()), text);
            EXPECT_EQ(receiver.modifiedPresses(), "");
            EXPECT_TRUE(announced.empty());  // the user let go: nothing to take out of play
        }
    }
}

TEST_F(X11TypingTest, AModifierHeldOnTheKeyboardComesUpWithTheUsersHand) {
    // Held on the server's own keyboard through a dictation and let go after
    // it: the next dictation's Ctrl+V and capitals must still arrive, and XTest's
    // keyboard must hold nothing of the typer's.
    for (const auto& held : {heldKeys[0], heldKeys[1], heldKeys[2], heldKeys[3], heldKeys[5]}) {
        SCOPED_TRACE(std::string(held.name) + " held");
        desktoptest::KeyReceiver receiver(server_.display());
        ASSERT_TRUE(receiver.ok());
        desktoptest::ServerKeyboard hands(server_.display());
        ASSERT_TRUE(hands.ok());
        auto typer = platform::desktop::makeX11KeyTyper(server_.display(), {std::chrono::milliseconds(50), {}});
        ASSERT_TRUE(typer);

        hands.key(held.evdev, true);
        const std::string first = "bada ok ";
        EXPECT_TRUE(typer->type(first));
        typer->finish();
        EXPECT_EQ(receiver.waitForText(first.size()), first);
        EXPECT_TRUE(hands.coreHolds(held.evdev));  // still the user's, as the hand holds it
        hands.key(held.evdev, false);
        EXPECT_FALSE(hands.coreHolds(held.evdev));

        const std::string second = "Hello World";
        EXPECT_TRUE(typer->type(second));
        EXPECT_TRUE(typer->press(XK_v, KeyModifiers{.control = true}));
        typer->finish();
        EXPECT_EQ(receiver.waitForText(first.size() + second.size()), first + second);
        for (int i = 0; i < 300 && receiver.controlPresses().empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(receiver.controlPresses(), "v ");
        EXPECT_EQ(receiver.modifiedPresses(), std::to_string(ControlMask) + ":v ");  // nothing else carried a modifier
        EXPECT_FALSE(hands.xtestHolds(held.evdev));
    }
}

TEST_F(X11TypingTest, AModifierPressedBackIsLetGoWhenTheTyperGoes) {
    desktoptest::KeyReceiver receiver(server_.display());
    desktoptest::ServerKeyboard hands(server_.display());
    ASSERT_TRUE(hands.ok());
    auto typer = platform::desktop::makeX11KeyTyper(server_.display(), {std::chrono::milliseconds(50), {}});
    ASSERT_TRUE(typer);
    hands.key(heldKeys[0].evdev, true);
    EXPECT_TRUE(typer->type("ok"));
    typer->finish();
    EXPECT_TRUE(hands.xtestHolds(heldKeys[0].evdev));  // pressed back for the hand that holds it
    typer.reset();
    EXPECT_FALSE(hands.xtestHolds(heldKeys[0].evdev));
    hands.key(heldKeys[0].evdev, false);
    EXPECT_EQ(receiver.waitForText(2), "ok");
}

TEST_F(X11TypingTest, KeysPressedWhileTypingNeverReachTheLaterCharacters) {
    // Nothing held at the start; the user presses Ctrl, Shift and Alt on the
    // server's own keyboard between chunks and keeps them down.
    constexpr auto wait = std::chrono::milliseconds(1500);
    desktoptest::KeyReceiver receiver(server_.display());
    ASSERT_TRUE(receiver.ok());
    desktoptest::ServerKeyboard hands(server_.display());
    ASSERT_TRUE(hands.ok());
    std::vector<std::pair<int, bool>> announced;
    auto typer = platform::desktop::makeX11KeyTyper(
        server_.display(), {wait, [&announced](int evdev, bool pressed) { announced.emplace_back(evdev, pressed); }});
    ASSERT_TRUE(typer);
    const std::pair<const char*, int> chunks[] = {
        {"bada dw ", 0}, {"Hello wq ", heldKeys[0].evdev}, {"World, ", heldKeys[2].evdev}, {"bye", heldKeys[1].evdev}};
    std::string text;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [chunk, pressedBefore] : chunks) {
        if (pressedBefore) hands.key(pressedBefore, true);
        EXPECT_TRUE(typer->type(chunk));
        text += chunk;
    }
    EXPECT_TRUE(typer->press(XK_Return, {}));
    typer->finish();
    // One wait (for Ctrl, pressed first), not one per chunk that found a key down.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2 * wait);
    EXPECT_EQ(receiver.waitForText(text.size() + 1), text + "\n");
    EXPECT_EQ(receiver.modifiedPresses(), "");
    // Each taken out of play before the chunk that found it, and given back at the end.
    const std::vector<std::pair<int, bool>> expected = {
        {heldKeys[0].evdev, false}, {heldKeys[2].evdev, false}, {heldKeys[1].evdev, false},
        {heldKeys[0].evdev, true},  {heldKeys[2].evdev, true},  {heldKeys[1].evdev, true}};
    EXPECT_EQ(announced, expected);
    for (const int evdev : {heldKeys[0].evdev, heldKeys[1].evdev, heldKeys[2].evdev}) {
        EXPECT_TRUE(hands.coreHolds(evdev));
        hands.key(evdev, false);
        EXPECT_FALSE(hands.coreHolds(evdev));
    }
}

TEST_F(X11TypingTest, ManyMissingCharactersReuseTheSpareKeys) {
    desktoptest::KeyReceiver receiver(server_.display());
    auto typer = platform::desktop::makeX11KeyTyper(server_.display());
    ASSERT_TRUE(typer);
    // More distinct characters than a keymap has free keys.
    std::string text;
    for (char32_t point = 0x4E00; point < 0x4E00 + 300; ++point) {
        char buffer[8] = {};
        const int length = xkb_keysym_to_utf8(0x01000000 | point, buffer, sizeof buffer);
        text.append(buffer, static_cast<std::size_t>(length - 1));
    }
    EXPECT_TRUE(typer->type(text));
    EXPECT_EQ(receiver.waitForText(text.size()), text);
}

TEST_F(X11TypingTest, ShortcutsCarryTheirModifiers) {
    desktoptest::KeyReceiver receiver(server_.display());
    auto typer = platform::desktop::makeX11KeyTyper(server_.display());
    ASSERT_TRUE(typer);
    EXPECT_TRUE(typer->press(XK_v, KeyModifiers{.control = true}));
    EXPECT_TRUE(typer->press(XK_z, KeyModifiers{.control = true}));
    EXPECT_TRUE(typer->press(XK_Return, {}));
    receiver.waitForText(1);  // the Return, pressed after the shortcuts
    EXPECT_EQ(receiver.controlPresses(), "v z ");
    EXPECT_EQ(receiver.text(), "\n");
}

TEST_F(X11TypingTest, TheActiveWindowNamesTheFrontApplication) {
    EXPECT_FALSE(platform::desktop::activeApplication(server_.display()));  // no window manager, no active window

    desktoptest::KeyReceiver receiver(server_.display(), "Gedit");
    Display* display = XOpenDisplay(server_.display().c_str());
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    const Atom pid = XInternAtom(display, "_NET_WM_PID", False);
    const unsigned long processID = 4242;
    XChangeProperty(display, receiver.window(), pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&processID), 1);
    Window window = receiver.window();
    XChangeProperty(display, DefaultRootWindow(display), active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&window), 1);
    XSync(display, False);

    const auto application = platform::desktop::activeApplication(server_.display());
    ASSERT_TRUE(application);
    EXPECT_EQ(application->identifier, "Gedit");
    EXPECT_EQ(application->processID, 4242);

    // An active window that no longer exists: nothing, no crash.
    Window gone = 0x7ffffff;
    XChangeProperty(display, DefaultRootWindow(display), active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&gone), 1);
    XSync(display, False);
    EXPECT_FALSE(platform::desktop::activeApplication(server_.display()));
    XCloseDisplay(display);
}

TEST_F(X11TypingTest, TheKeyboardGoesToTheActiveWindowElseToTheInputFocus) {
    using platform::desktop::keyboardWindowApplication;
    EXPECT_FALSE(keyboardWindowApplication(server_.display()));  // nothing focused yet

    desktoptest::KeyReceiver editor(server_.display(), "Gedit");  // takes the input focus
    auto front = keyboardWindowApplication(server_.display());
    ASSERT_TRUE(front);  // no window manager: the input focus
    EXPECT_EQ(front->identifier, "Gedit");
    EXPECT_EQ(front->window, editor.window());

    desktoptest::KeyReceiver terminal(server_.display(), "XTerm");
    front = keyboardWindowApplication(server_.display());
    ASSERT_TRUE(front);
    EXPECT_EQ(front->identifier, "XTerm");
    EXPECT_EQ(front->window, terminal.window());

    // A window manager's word wins over the focus, also when it says none is active.
    Display* display = XOpenDisplay(server_.display().c_str());
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    for (const Window marked : {editor.window(), Window(0)}) {
        XChangeProperty(display, DefaultRootWindow(display), active, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&marked), 1);
        XSync(display, False);
        front = keyboardWindowApplication(server_.display());
        EXPECT_EQ(front ? front->window : 0, marked);
    }
    XCloseDisplay(display);
}

TEST(X11AbsentTest, NoDisplayMeansNoTyperAndNoApplication) {
    EXPECT_FALSE(platform::desktop::makeX11KeyTyper(":987"));
    EXPECT_FALSE(platform::desktop::activeApplication(":987"));
    EXPECT_FALSE(platform::desktop::keyboardWindowApplication(":987"));
}

}  // namespace
