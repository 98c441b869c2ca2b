// Typing under every keyboard state the user may have set: locks (Caps
// Lock, Num Lock, Shift Lock), the active layout group, and a modifier the
// user held, let go before, during or after the text or after the typer is
// gone. The user's hands are the X server's own keyboard device; what arrives
// must be the text, the locks must stay as the user set them, and afterwards
// no keyboard may hold a key the user does not hold. Also the keys a typer
// left held or lent when it was killed, and forged records of lent keys.
// GoogleTest comes before the X headers, whose macros (None, Bool) it would trip on.
#include <gtest/gtest.h>

#include "platform/desktop/KeyTyper.h"

#include <SeededOrders.h>
#include <XvfbFixture.h>

#include "KeyReceiver.h"
#include "ServerKeyboard.h"
#include "XTestKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <linux/input-event-codes.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::desktop::KeyModifiers;

constexpr auto deadline = std::chrono::seconds(20);

// Waits (bounded) for `condition`; whether it came true.
template <typename Condition>
bool eventually(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The server's keyboard state as the user set it: locked modifiers and group.
struct LockState {
    unsigned int lockedModifiers = 0;
    int lockedGroup = 0;
    friend bool operator==(const LockState&, const LockState&) = default;
};

class KeyboardStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.ready()) << "Xvfb did not start";
        display_ = XOpenDisplay(server_.display().c_str());
        ASSERT_TRUE(display_);
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
    }

    LockState lockState() {
        XkbStateRec state{};
        XkbGetState(display_, XkbUseCoreKbd, &state);
        return {state.locked_mods, state.locked_group};
    }

    // Keycodes without any symbol on the server right now.
    int freeKeyCount() {
        int minimum = 0, maximum = 0, perKey = 0;
        XDisplayKeycodes(display_, &minimum, &maximum);
        KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(minimum), maximum - minimum + 1, &perKey);
        int count = 0;
        for (int code = 0; code <= maximum - minimum; ++code) {
            bool empty = true;
            for (int k = 0; k < perKey; ++k) empty = empty && map[code * perKey + k] == NoSymbol;
            count += empty;
        }
        XFree(map);
        return count;
    }

    std::vector<KeySym> keySymbols(KeyCode code) {
        int perKey = 0;
        KeySym* map = XGetKeyboardMapping(display_, code, 1, &perKey);
        std::vector<KeySym> symbols(map, map + perKey);
        XFree(map);
        return symbols;
    }

    tvtest::XvfbFixture server_;
    Display* display_ = nullptr;
};

// Types `chunks` one after another, as an insertion does, and ends the insertion.
void typeInsertion(platform::desktop::KeyTyper& typer, const std::vector<std::string>& chunks,
                   const std::function<void(std::size_t)>& afterChunk = {}) {
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_TRUE(typer.type(chunks[i]));
        if (afterChunk) afterChunk(i);
    }
    typer.finish();
}

std::string joined(const std::vector<std::string>& chunks) {
    std::string text;
    for (const auto& chunk : chunks) text += chunk;
    return text;
}

TEST_F(KeyboardStateTest, TextArrivesExactlyUnderEveryLockLayoutAndMomentTheUserLetsGo) {
    struct Layout {
        const char* name;
        const char* layouts;
        int group;  // the active one
        std::vector<std::string> chunks;
    };
    const Layout layouts[] = {
        {"us", "us", 0, {"Hello World, ", "42 times: ", "aZ 0-9 @#$ ", "caf\u00E9 OK"}},
        {"de", "de", 0, {"Gr\u00FC\u00DFe aus ", "K\u00F6ln, 42 ", "\u00C4pfel @ 5 \u20AC ", "y z Y Z"}},
        {"fr", "fr", 0, {"O\u00F9 est l'", "\u00E9t\u00E9 ? 1234 ", "\u00C0 bient\u00F4t, ", "\u00E7a QA \u00E6"}},
        {"us+de, de active", "us,de", 1, {"Z\u00FCrich yz ", "YZ @ 12 ", "\u00DF, Hello ", "\u20AC"}},
    };
    struct Lock {
        const char* name;
        const char* option;
        std::vector<int> keys;  // pressed (and let go) on the user's keyboard to set it
    };
    const Lock locks[] = {
        {"no lock", "", {}},
        {"Caps Lock", "", {KEY_CAPSLOCK}},
        {"Num Lock", "", {KEY_NUMLOCK}},
        {"Shift Lock", "caps:shiftlock", {KEY_CAPSLOCK}},
        {"Caps Lock and Num Lock", "", {KEY_CAPSLOCK, KEY_NUMLOCK}},
    };
    enum class Moment { before, during, after, typerGone };
    const std::pair<Moment, const char*> moments[] = {{Moment::before, "let go before typing"},
                                                      {Moment::during, "let go during typing"},
                                                      {Moment::after, "let go after typing"},
                                                      {Moment::typerGone, "let go after the typer is gone"}};
    desktoptest::ServerKeyboard hands(server_.display());
    ASSERT_TRUE(hands.ok());
    const int freeBefore = freeKeyCount();
    int modifierTurn = 0;
    for (const auto& layout : layouts) {
        // One typer through the lock changes, as in use; each moment the typer goes makes a new one.
        std::unique_ptr<platform::desktop::KeyTyper> typer;
        for (const auto& lock : locks) {
            const std::string options = *lock.option ? std::string(" -option ") + lock.option : "";
            ASSERT_EQ(server_.run(std::string("setxkbmap -option -layout ") + layout.layouts + options), 0);
            XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(layout.group));
            for (const int key : lock.keys) hands.tap(key);
            const LockState set = lockState();
            ASSERT_EQ(set.lockedGroup, layout.group);
            ASSERT_EQ(set.lockedModifiers != 0, !lock.keys.empty()) << lock.name;
            desktoptest::KeyReceiver receiver(server_.display());
            ASSERT_TRUE(receiver.ok());
            if (!typer) typer = platform::desktop::makeX11KeyTyper(server_.display(), {std::chrono::milliseconds(50), {}});
            ASSERT_TRUE(typer);
            std::string expected;
            for (const auto& [when, momentName] : moments) {
                const Moment moment = when;
                SCOPED_TRACE(std::string(layout.name) + ", " + lock.name + ", " + momentName);
                // The shortcut's modifier, Ctrl and Shift by turns (not Shift
                // under Shift Lock: the user's own Shift ends that lock).
                const bool shift = modifierTurn++ % 2 && std::string(lock.option) != "caps:shiftlock";
                const int held = shift ? KEY_LEFTSHIFT : KEY_LEFTCTRL;
                hands.key(held, true);
                if (moment == Moment::before) hands.key(held, false);
                typeInsertion(*typer, layout.chunks, [&](std::size_t chunk) {
                    if (moment == Moment::during && chunk == 1) hands.key(held, false);
                });
                if (moment == Moment::after) {
                    EXPECT_TRUE(hands.coreHolds(held));  // pressed back for the hand that holds it
                    hands.key(held, false);
                }
                if (moment == Moment::typerGone) {
                    typer.reset();
                    hands.key(held, false);
                    typer = platform::desktop::makeX11KeyTyper(server_.display(),
                                                               {std::chrono::milliseconds(50), {}});
                    ASSERT_TRUE(typer);
                    expected += joined(layout.chunks);
                    typeInsertion(*typer, layout.chunks);  // the next start types exactly
                }
                expected += joined(layout.chunks);
                EXPECT_EQ(receiver.waitForText(expected.size()), expected);
                EXPECT_EQ(receiver.modifiedPresses(), "");
                EXPECT_EQ(lockState(), set);  // the locks as the user set them
                // No keyboard holds a key the user does not hold.
                EXPECT_TRUE(eventually([&] { return hands.xtestKeys().empty(); })) << hands.xtestKeys().size();
                EXPECT_TRUE(hands.handKeys().empty());
                EXPECT_FALSE(hands.coreHolds(held));
            }
            for (const int key : lock.keys) hands.tap(key);
            ASSERT_EQ(lockState().lockedModifiers, 0u) << lock.name;
        }
    }
    ASSERT_EQ(server_.run("setxkbmap -option -layout us"), 0);
    EXPECT_EQ(freeKeyCount(), freeBefore);  // every lent key given back
}

TEST_F(KeyboardStateTest, ALatchedOrLockedLevelOrGroupChangesNoCharacterAndStaysAsTheUserSetIt) {
    // What a latch key (a one-time level or layout switch) or a level lock
    // leaves on the server's keyboard: every key then types its other
    // character until the typer lifts it, and it must be there again after.
    struct Layout {
        const char* layouts;
        std::vector<std::string> chunks;
    };
    const Layout layouts[] = {{"de", {"Gr\u00FC\u00DFe qu ", "@ 5 \u20AC zy"}},
                              {"us,de", {"Hello yz ", "@ 12 q"}}};
    desktoptest::ServerKeyboard hands(server_.display());
    ASSERT_TRUE(hands.ok());
    for (const Layout& layout : layouts) {
        ASSERT_EQ(server_.run(std::string("setxkbmap -option -layout ") + layout.layouts + " -option lv3:ralt_switch"), 0);
        const unsigned int levelThree = XkbKeysymToModifiers(display_, XK_ISO_Level3_Shift);
        ASSERT_NE(levelThree, 0u);
        struct State {
            const char* name;
            unsigned int locked;
            unsigned int latched;
            unsigned int latchedGroup;
        };
        const State states[] = {{"level 3 latched", 0, levelThree, 0},
                                {"level 3 locked", levelThree, 0, 0},
                                {"next layout latched", 0, 0, 1},
                                {"level 3 locked and Shift latched", levelThree, ShiftMask, 0}};
        desktoptest::KeyReceiver receiver(server_.display());
        ASSERT_TRUE(receiver.ok());
        auto typer = platform::desktop::makeX11KeyTyper(server_.display(), {std::chrono::milliseconds(50), {}});
        ASSERT_TRUE(typer);
        std::string expected;
        for (const State& state : states) {
            SCOPED_TRACE(std::string(layout.layouts) + ", " + state.name);
            XkbLockModifiers(display_, XkbUseCoreKbd, state.locked, state.locked);
            XkbLatchModifiers(display_, XkbUseCoreKbd, state.latched, state.latched);
            if (state.latchedGroup) XkbLatchGroup(display_, XkbUseCoreKbd, state.latchedGroup);
            XSync(display_, False);
            XkbStateRec before{};
            XkbGetState(display_, XkbUseCoreKbd, &before);
            ASSERT_EQ(before.locked_mods, state.locked);
            ASSERT_EQ(before.latched_mods, state.latched);
            ASSERT_EQ(static_cast<unsigned int>(before.latched_group), state.latchedGroup);
            typeInsertion(*typer, layout.chunks);
            expected += joined(layout.chunks);
            EXPECT_EQ(receiver.waitForText(expected.size()), expected);
            XkbStateRec after{};
            XkbGetState(display_, XkbUseCoreKbd, &after);
            EXPECT_EQ(after.locked_mods, before.locked_mods);
            EXPECT_EQ(after.latched_mods, before.latched_mods);
            EXPECT_EQ(after.latched_group, before.latched_group);
            EXPECT_EQ(after.locked_group, before.locked_group);
            XkbLockModifiers(display_, XkbUseCoreKbd, state.locked, 0);
            XkbLatchModifiers(display_, XkbUseCoreKbd, state.latched, 0);
            // A group latch adds up: its opposite takes it back.
            XkbLatchGroup(display_, XkbUseCoreKbd, static_cast<unsigned int>(-after.latched_group));
            XSync(display_, False);
        }
        EXPECT_TRUE(eventually([&] { return hands.xtestKeys().empty(); })) << hands.xtestKeys().size();
    }
}

// A lock key held as typing is to begin keeps its modifier on, and letting
// it go through XTest would set or clear its lock in the user's stead: the
// wait for held keys waits for it, and where the user still holds it nothing
// is typed (the caller copies the text). Either way the lock ends as the
// user's own press and release leave it. Num Lock changes none of the typer's
// keys: typing goes on while it is held, and its lock is never touched.
TEST_F(KeyboardStateTest, ALockKeyHeldAsTypingBeginsIsWaitedForAndItsLockStaysTheUsers) {
    struct Lock {
        const char* name;
        const char* option;
        int key;
        bool typesWhileHeld;
    };
    const Lock lockKeys[] = {{"Caps Lock", "", KEY_CAPSLOCK, false},
                             {"Shift Lock", "caps:shiftlock", KEY_CAPSLOCK, false},
                             {"Num Lock", "", KEY_NUMLOCK, true}};
    desktoptest::ServerKeyboard hands(server_.display());
    ASSERT_TRUE(hands.ok());
    for (const Lock& lock : lockKeys) {
        const std::string options = *lock.option ? std::string(" -option ") + lock.option : "";
        ASSERT_EQ(server_.run("setxkbmap -option -layout us" + options), 0);
        for (const bool onBefore : {false, true}) {
            SCOPED_TRACE(std::string(lock.name) + (onBefore ? " on" : " off") + " before");
            if (onBefore) hands.tap(lock.key);
            const unsigned int before = lockState().lockedModifiers;
            desktoptest::KeyReceiver receiver(server_.display());
            ASSERT_TRUE(receiver.ok());
            auto typer = platform::desktop::makeX11KeyTyper(server_.display(), {std::chrono::milliseconds(50), {}});
            ASSERT_TRUE(typer);
            const std::string text = "Hi Bob 42";

            // Held past the wait: nothing typed (but where it changes nothing).
            hands.key(lock.key, true);
            EXPECT_EQ(typer->waitForHeldKeys(), lock.typesWhileHeld);
            EXPECT_EQ(typer->type(text), lock.typesWhileHeld);
            if (!lock.typesWhileHeld) EXPECT_EQ(typer->problem(), platform::desktop::TypingProblem::keyHeld);
            typer->finish();
            hands.key(lock.key, false);
            const unsigned int toggled = lockState().lockedModifiers;
            EXPECT_NE(toggled, before);  // the user's own press and release
            std::string expected = lock.typesWhileHeld ? text : "";

            // Let go while the wait runs: typed after it, the lock as the user left it.
            hands.key(lock.key, true);
            std::thread letGo([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                desktoptest::ServerKeyboard(server_.display()).key(lock.key, false);
            });
            auto waiting = platform::desktop::makeX11KeyTyper(server_.display(), {std::chrono::seconds(20), {}});
            ASSERT_TRUE(waiting);
            EXPECT_TRUE(waiting->waitForHeldKeys());
            letGo.join();
            typeInsertion(*waiting, {text});
            expected += text;
            EXPECT_EQ(receiver.waitForText(expected.size()), expected);
            EXPECT_EQ(receiver.modifiedPresses(), "");
            EXPECT_EQ(lockState().lockedModifiers, before);  // toggled twice by the user
            EXPECT_TRUE(eventually([&] { return hands.xtestKeys().empty(); }));
            if (lockState().lockedModifiers) hands.tap(lock.key);
            ASSERT_EQ(lockState().lockedModifiers, 0u);
        }
    }
}

// A key the user presses among a chunk's keys may have changed those after it
// (a Caps Lock tap turns them round): the chunk says it did not arrive as
// itself, and the user's lock ends as the user's tap left it. One pressed
// between chunks is taken out of play before the next, which then types as it
// should.
TEST_F(KeyboardStateTest, AKeyPressedAmongAChunksKeysStopsTheTextAndTheLockStaysAsTheUserSetIt) {
    desktoptest::ServerKeyboard hands(server_.display());
    ASSERT_TRUE(hands.ok());
    ASSERT_EQ(server_.run("setxkbmap -option -layout us"), 0);
    for (const int pressed : {KEY_CAPSLOCK, KEY_LEFTSHIFT, KEY_A}) {
        for (const bool onBefore : {false, true}) {
            SCOPED_TRACE(std::to_string(pressed) + (onBefore ? ", Caps Lock on" : ", Caps Lock off"));
            if (onBefore) hands.tap(KEY_CAPSLOCK);
            const unsigned int before = lockState().lockedModifiers;
            // The user still holds Ctrl: as the typer takes it out of play,
            // after the chunk has begun, the other key goes down and up.
            bool tapped = false;
            auto typer = platform::desktop::makeX11KeyTyper(
                server_.display(), {std::chrono::milliseconds(50), [&](int evdev, bool down) {
                                        if (evdev != KEY_LEFTCTRL || down || tapped) return;
                                        tapped = true;
                                        desktoptest::ServerKeyboard(server_.display()).tap(pressed);
                                    }});
            ASSERT_TRUE(typer);
            auto interrupted = std::make_unique<desktoptest::KeyReceiver>(server_.display());
            ASSERT_TRUE(interrupted->ok());
            hands.key(KEY_LEFTCTRL, true);
            EXPECT_FALSE(typer->type("Hello World"));
            EXPECT_EQ(typer->problem(), platform::desktop::TypingProblem::keyPressed);
            typer->finish();
            hands.key(KEY_LEFTCTRL, false);
            const unsigned int expectedLocks = pressed == KEY_CAPSLOCK ? before ^ LockMask : before;
            EXPECT_EQ(lockState().lockedModifiers, expectedLocks);

            interrupted.reset();

            // Pressed between two chunks: out of play for the second, which arrives as itself.
            desktoptest::KeyReceiver receiver(server_.display());
            ASSERT_TRUE(receiver.ok());
            typeInsertion(*typer, {"ab ", "Cd"}, [&](std::size_t chunk) {
                if (chunk == 0) hands.key(KEY_LEFTSHIFT, true);
            });
            hands.key(KEY_LEFTSHIFT, false);
            EXPECT_EQ(receiver.waitForText(5), "ab Cd");
            EXPECT_EQ(receiver.modifiedPresses(), "");
            EXPECT_EQ(lockState().lockedModifiers, expectedLocks);
            EXPECT_TRUE(eventually([&] { return hands.xtestKeys().empty(); }));
            if (lockState().lockedModifiers) hands.tap(KEY_CAPSLOCK);
        }
    }
}

// Another program that types through XTest (an on-screen keyboard, a remote
// desktop) presses its keys on the same keyboard device as the typer: one of
// its keys that comes after the look at held keys, before the chunk's first
// key, stops the text as the user's own would.
TEST_F(KeyboardStateTest, AKeyAnotherProgramSendsThroughXTestAsTheTextBeginsStopsIt) {
    desktoptest::ServerKeyboard hands(server_.display());
    ASSERT_TRUE(hands.ok());
    ASSERT_EQ(server_.run("setxkbmap -option -layout us"), 0);
    desktoptest::XTestKeyboard otherProgram(server_.display());
    for (const int pressed : {KEY_A, KEY_LEFTSHIFT, KEY_CAPSLOCK}) {
        SCOPED_TRACE("key " + std::to_string(pressed));
        const unsigned int before = lockState().lockedModifiers;
        // The user still holds Ctrl: as the typer takes it out of play, after
        // it looked at the keys held, the other program's key goes down and up.
        bool tapped = false;
        auto typer = platform::desktop::makeX11KeyTyper(
            server_.display(), {std::chrono::milliseconds(50), [&](int evdev, bool down) {
                                    if (evdev != KEY_LEFTCTRL || down || tapped) return;
                                    tapped = true;
                                    otherProgram.tap({}, pressed);
                                }});
        ASSERT_TRUE(typer);
        desktoptest::KeyReceiver receiver(server_.display());
        ASSERT_TRUE(receiver.ok());
        hands.key(KEY_LEFTCTRL, true);
        EXPECT_FALSE(typer->type("Hello World"));
        EXPECT_TRUE(tapped);
        EXPECT_EQ(typer->problem(), platform::desktop::TypingProblem::keyPressed);
        typer->finish();
        hands.key(KEY_LEFTCTRL, false);
        EXPECT_EQ(lockState().lockedModifiers, pressed == KEY_CAPSLOCK ? before ^ LockMask : before);
        EXPECT_TRUE(eventually([&] { return hands.xtestKeys().empty(); }));
        if (lockState().lockedModifiers) hands.tap(KEY_CAPSLOCK);
    }
}

// Another program's XTest key (a letter, or Caps Lock) at a moment drawn from
// a seed once the text's first key arrived: where it came among the chunk's
// keys the text is never said typed; said typed, the chunk arrived whole and
// the other key after it. The lock ends as the other program's tap left it.
// TV_XTEST_MOMENT_SEED, TV_XTEST_MOMENT_ORDERS.
TEST_F(KeyboardStateTest, AKeyAnotherProgramSendsThroughXTestAmongAChunksKeysIsNeverSaidTyped) {
    desktoptest::ServerKeyboard hands(server_.display());
    ASSERT_TRUE(hands.ok());
    ASSERT_EQ(server_.run("setxkbmap -option -layout us"), 0);
    const tvtest::SeededOrders orders("TV_XTEST_MOMENT", 40);
    auto typer = platform::desktop::makeX11KeyTyper(server_.display(), {std::chrono::milliseconds(50), {}});
    ASSERT_TRUE(typer);
    std::string chunk;
    for (int i = 0; i < 20; ++i) chunk += "Hello World, bob and Dad 42 ";
    std::mt19937 random(static_cast<std::mt19937::result_type>(orders.first));
    int among = 0;  // cases where the other key came among the chunk's keys
    for (unsigned long n = 0; n < orders.count; ++n) {
        const int key = std::uniform_int_distribution<int>(0, 1)(random) ? KEY_Z : KEY_CAPSLOCK;
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random));
        SCOPED_TRACE("TV_XTEST_MOMENT_SEED=" + std::to_string(orders.first) + ", case " + std::to_string(n + 1) +
                     (key == KEY_Z ? ", Z" : ", Caps Lock") + " at +" + std::to_string(delay.count()) + " us");
        const unsigned int before = lockState().lockedModifiers;
        desktoptest::KeyReceiver receiver(server_.display());
        ASSERT_TRUE(receiver.ok());
        std::thread otherProgram([&] {
            desktoptest::XTestKeyboard keyboard(server_.display());
            const auto end = std::chrono::steady_clock::now() + deadline;
            while (receiver.text().empty() && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
            std::this_thread::sleep_for(delay);
            keyboard.tap({}, key);
        });
        const bool typed = typer->type(chunk);
        typer->finish();
        otherProgram.join();
        // The chunk whole with the other key after it, as it arrives when the
        // key came after the chunk's keys (under Caps Lock once it is back on).
        const std::string after = key == KEY_Z ? chunk + "z" : chunk;
        std::string arrived = receiver.waitForText(after.size());
        if ((before & LockMask) && arrived == chunk + "Z") arrived = after;
        if (arrived != after) ++among;
        if (typed) {
            EXPECT_EQ(arrived, after) << "said typed";
        } else {
            EXPECT_EQ(typer->problem(), platform::desktop::TypingProblem::keyPressed);
        }
        const unsigned int expected = key == KEY_CAPSLOCK ? before ^ LockMask : before;
        EXPECT_TRUE(eventually([&] { return lockState().lockedModifiers == expected; }))
            << "locks " << lockState().lockedModifiers << ", expected " << expected;
        EXPECT_TRUE(eventually([&] { return hands.xtestKeys().empty(); }));
        if (::testing::Test::HasFailure()) return;
    }
    std::printf("the other key came among the chunk's keys in %d of %lu cases\n", among, orders.count);
}

TEST_F(KeyboardStateTest, AKeyPressedBackGoesUpWhenTheUserLetsGoSoOtherTypingProgramsStillWork) {
    // The user holds a modifier past the end of the text and lets go later,
    // between dictations: XTest's keyboard must not keep it, or every program
    // typing through XTest (remote desktops, on-screen keyboards) would lose
    // its modifiers to the server ("xdotool key ctrl+v" typing "v").
    const std::pair<const char*, int> heldKeys[] = {
        {"Ctrl", KEY_LEFTCTRL}, {"Shift", KEY_LEFTSHIFT}, {"Alt", KEY_LEFTALT}, {"Super", KEY_LEFTMETA}};
    desktoptest::ServerKeyboard hands(server_.display());
    ASSERT_TRUE(hands.ok());
    for (const char* layout : {"us", "de"}) {
        ASSERT_EQ(server_.run(std::string("setxkbmap -option -layout ") + layout), 0);
        desktoptest::KeyReceiver receiver(server_.display());
        ASSERT_TRUE(receiver.ok());
        auto typer = platform::desktop::makeX11KeyTyper(server_.display(), {std::chrono::milliseconds(50), {}});
        ASSERT_TRUE(typer);
        desktoptest::XTestKeyboard otherProgram(server_.display());
        std::string expected;
        std::string controlled;
        for (const auto& [name, key] : heldKeys) {
            const int held = key;
            SCOPED_TRACE(std::string(layout) + ", " + name);
            hands.key(held, true);
            typeInsertion(*typer, {"ok "});
            expected += "ok ";
            ASSERT_EQ(receiver.waitForText(expected.size()), expected);
            ASSERT_TRUE(hands.xtestHolds(held));  // pressed back while the hand holds it
            hands.key(held, false);
            EXPECT_TRUE(eventually([&] { return !hands.xtestHolds(held); }));
            EXPECT_FALSE(hands.coreHolds(held));

            otherProgram.tap({KEY_LEFTSHIFT}, KEY_H);
            otherProgram.tap({}, KEY_I);
            otherProgram.tap({KEY_LEFTCTRL}, KEY_V);
            expected += "Hi";
            controlled += "v ";
            EXPECT_EQ(receiver.waitForText(expected.size()), expected);
            EXPECT_TRUE(eventually([&] { return receiver.controlPresses() == controlled; }))
                << receiver.controlPresses();
        }
    }
}

TEST_F(KeyboardStateTest, AStartLetsGoOfKeysXTestHoldsThatNoKeyboardHolds) {
    desktoptest::ServerKeyboard hands(server_.display());
    ASSERT_TRUE(hands.ok());
    // A typer killed while the hand held Ctrl: pressed back, never let go.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    hands.key(KEY_LEFTCTRL, true);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        auto typer = platform::desktop::makeX11KeyTyper(server_.display(), {std::chrono::milliseconds(50), {}});
        const bool typed = typer && typer->type("ok");
        if (typer) typer->finish();
        const char done = typed ? 1 : 0;
        if (::write(ready[1], &done, 1) != 1) ::_exit(2);
        for (;;) ::pause();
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
    hands.key(KEY_LEFTCTRL, false);
    ASSERT_TRUE(hands.xtestHolds(KEY_LEFTCTRL));  // nobody left to let it go
    // Another program's keys left down on XTest's keyboard; Alt also in the user's hand.
    desktoptest::XTestKeyboard otherProgram(server_.display());
    otherProgram.key(KEY_LEFTSHIFT, true);
    otherProgram.key(KEY_LEFTALT, true);
    hands.key(KEY_LEFTALT, true);

    auto typer = platform::desktop::makeX11KeyTyper(server_.display(), {std::chrono::milliseconds(50), {}});
    ASSERT_TRUE(typer);
    EXPECT_EQ(hands.xtestKeys(), std::vector<int>{KEY_LEFTALT});  // the hand's stays
    hands.key(KEY_LEFTALT, false);
    otherProgram.key(KEY_LEFTALT, false);
    desktoptest::KeyReceiver receiver(server_.display());
    ASSERT_TRUE(receiver.ok());
    typeInsertion(*typer, {"BaDa bo"});
    EXPECT_EQ(receiver.waitForText(7), "BaDa bo");
    EXPECT_EQ(receiver.modifiedPresses(), "");
}

TEST_F(KeyboardStateTest, AForgedLentKeyRecordClearsNoKey) {
    ASSERT_EQ(server_.run("setxkbmap -option -layout us"), 0);
    // A typer still running has lent a key to é.
    auto alive = platform::desktop::makeX11KeyTyper(server_.display(), {std::chrono::milliseconds(50), {}});
    ASSERT_TRUE(alive);
    ASSERT_TRUE(alive->type("\u00E9"));
    alive->finish();
    KeyCode lent = 0;
    int minimum = 0, maximum = 0;
    XDisplayKeycodes(display_, &minimum, &maximum);
    for (int code = minimum; code <= maximum && !lent; ++code) {
        if (keySymbols(static_cast<KeyCode>(code)).front() == 0xE9) lent = static_cast<KeyCode>(code);
    }
    ASSERT_NE(lent, 0);
    const int freeKeys = freeKeyCount();
    // Records another client wrote, for an owner window that does not exist.
    const KeyCode free = [&] {
        for (int code = maximum; code >= minimum; --code) {
            const auto symbols = keySymbols(static_cast<KeyCode>(code));
            if (std::all_of(symbols.begin(), symbols.end(), [](KeySym s) { return s == NoSymbol; })) {
                return static_cast<KeyCode>(code);
            }
        }
        return KeyCode(0);
    }();
    const std::vector<std::pair<KeyCode, KeySym>> forged = {
        {XKeysymToKeycode(display_, XK_a), XK_a},
        {XKeysymToKeycode(display_, XK_space), XK_space},
        {XKeysymToKeycode(display_, XK_BackSpace), XK_BackSpace},  // BackSpace twice, as a lent key has
        {XKeysymToKeycode(display_, XK_1), XK_1},
        {free, 0xE9},  // a key with no symbol at all
        {lent, 0xE9},  // the live typer's key
    };
    std::vector<std::vector<KeySym>> before;
    const Atom records = XInternAtom(display_, "_TALVERO_LENT_KEYS", False);
    std::vector<long> words;
    for (const auto& [code, symbol] : forged) {
        before.push_back(keySymbols(code));
        words.insert(words.end(), {0x7ffff0, code, static_cast<long>(symbol)});
    }
    // Appended to the live typer's own record.
    XChangeProperty(display_, DefaultRootWindow(display_), records, XA_CARDINAL, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(words.data()), static_cast<int>(words.size()));
    XSync(display_, False);

    auto next = platform::desktop::makeX11KeyTyper(server_.display(), {std::chrono::milliseconds(50), {}});
    ASSERT_TRUE(next);
    for (std::size_t i = 0; i < forged.size(); ++i) {
        EXPECT_EQ(keySymbols(forged[i].first), before[i]) << "keycode " << int(forged[i].first);
    }
    EXPECT_EQ(freeKeyCount(), freeKeys);
    desktoptest::KeyReceiver receiver(server_.display());
    ASSERT_TRUE(receiver.ok());
    typeInsertion(*next, {"a 1\u00E9"});
    typeInsertion(*alive, {"\u00E9"});
    EXPECT_EQ(receiver.waitForText(7), "a 1\u00E9\u00E9");
}

// The user's lock key (Num Lock, or Caps Lock itself) taken in at a moment
// drawn from a seed once the text's first key arrived: among its keys, as
// the lifted locks go back or after: each lock ends as the user's keys left it, never turned
// round by the typer (Caps Lock on came back off where the user's Num Lock
// changed as it was put back). TV_LOCK_MOMENT_SEED, TV_LOCK_MOMENT_ORDERS.
TEST_F(KeyboardStateTest, ALockKeyTakenInAsTheLocksGoBackLeavesEveryLockAsTheUserSetIt) {
    desktoptest::ServerKeyboard hands(server_.display());
    ASSERT_TRUE(hands.ok());
    ASSERT_EQ(server_.run("setxkbmap -option -layout us"), 0);
    const unsigned int numLockMask = XkbKeysymToModifiers(display_, XK_Num_Lock);
    const tvtest::SeededOrders orders("TV_LOCK_MOMENT", 120);
    auto typer = platform::desktop::makeX11KeyTyper(server_.display(), {std::chrono::milliseconds(50), {}});
    ASSERT_TRUE(typer);
    std::mt19937 random(static_cast<std::mt19937::result_type>(orders.first));
    for (unsigned long n = 0; n < orders.count; ++n) {
        const bool capsBefore = std::uniform_int_distribution<int>(0, 1)(random);
        const int key = std::uniform_int_distribution<int>(0, 2)(random) ? KEY_NUMLOCK : KEY_CAPSLOCK;
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random));
        SCOPED_TRACE("TV_LOCK_MOMENT_SEED=" + std::to_string(orders.first) + ", case " + std::to_string(n + 1) +
                     (capsBefore ? ", Caps Lock on, " : ", Caps Lock off, ") +
                     (key == KEY_NUMLOCK ? "Num Lock" : "Caps Lock") + " at +" + std::to_string(delay.count()) + " us");
        if (((lockState().lockedModifiers & LockMask) != 0) != capsBefore) hands.tap(KEY_CAPSLOCK);
        const unsigned int before = lockState().lockedModifiers;
        desktoptest::KeyReceiver receiver(server_.display());
        ASSERT_TRUE(receiver.ok());
        std::thread user([&] {
            const auto end = std::chrono::steady_clock::now() + deadline;
            while (receiver.text().empty() && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
            std::this_thread::sleep_for(delay);
            hands.tap(key);
        });
        (void)typer->type("ok ok ok ok ok");
        typer->finish();
        user.join();
        const unsigned int expected = before ^ (key == KEY_NUMLOCK ? numLockMask : LockMask);
        EXPECT_TRUE(eventually([&] { return lockState().lockedModifiers == expected; }))
            << "locks " << lockState().lockedModifiers << ", expected " << expected;
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
