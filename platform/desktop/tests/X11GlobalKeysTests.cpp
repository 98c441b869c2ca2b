// Grabs, raw key events and key state against a private X server, with key
// presses sent from another client through XTest.
#include <gtest/gtest.h>

#include "platform/desktop/GlobalKeys.h"
#include "platform/desktop/VirtualKeyCodes.h"

#include <XvfbFixture.h>

#include "ServerKeyboard.h"
#include "XTestKeyboard.h"

#include <X11/XKBlib.h>

#include <poll.h>

#include <chrono>
#include <thread>

namespace {

using platform::desktop::GlobalKeyEvent;
using platform::desktop::GrabModifiers;
using platform::desktop::GrabResult;

constexpr int keyD = 32;
constexpr int keyK = 37;
constexpr int keyA = 30;
constexpr int leftControl = 29;
constexpr int leftAlt = 56;
constexpr int numLock = 69;
constexpr int capsLock = 58;
constexpr int leftShift = 42;

using Keyboard = desktoptest::XTestKeyboard;

std::vector<GlobalKeyEvent> collect(platform::desktop::GlobalKeys& keys, std::size_t wanted) {
    std::vector<GlobalKeyEvent> events;
    for (int i = 0; i < 100 && events.size() < wanted; ++i) {
        pollfd ready{keys.fileDescriptor(), POLLIN, 0};
        ::poll(&ready, 1, 20);
        for (const auto& event : keys.readEvents()) events.push_back(event);
    }
    return events;
}

// Reads what has come by the time the server's next event reaches `keys`
// (or a second went by without one).
std::vector<GlobalKeyEvent> settle(platform::desktop::GlobalKeys& keys) {
    pollfd ready{keys.fileDescriptor(), POLLIN, 0};
    if (!keys.hasQueuedEvents()) ::poll(&ready, 1, 1000);
    return keys.readEvents();
}

class X11GlobalKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.ready());
        keys_ = platform::desktop::makeX11GlobalKeys(server_.display());
        ASSERT_TRUE(keys_);
    }
    tvtest::XvfbFixture server_;
    std::unique_ptr<platform::desktop::GlobalKeys> keys_;
};

TEST_F(X11GlobalKeysTest, AGrabbedCombinationReportsPressAndReleaseWhateverTheLocks) {
    ASSERT_EQ(keys_->grab(7, keyD, GrabModifiers{.control = true, .alt = true}), GrabResult::grabbed);
    Keyboard keyboard(server_.display());
    keyboard.tap({leftControl, leftAlt}, keyD);
    auto events = collect(*keys_, 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].id, 7u);
    EXPECT_TRUE(events[0].pressed);
    EXPECT_FALSE(events[1].pressed);
    EXPECT_EQ(events[0].evdevCode, keyD);

    keyboard.tap({}, numLock);  // Num Lock on
    keyboard.tap({leftControl, leftAlt}, keyD);
    EXPECT_EQ(collect(*keys_, 2).size(), 2u);

    keyboard.tap({leftControl}, keyD);  // other modifiers: not ours
    EXPECT_TRUE(collect(*keys_, 1).empty());

    keys_->ungrab(7);
    keyboard.tap({leftControl, leftAlt}, keyD);
    EXPECT_TRUE(collect(*keys_, 1).empty());
}

TEST_F(X11GlobalKeysTest, ShortcutsWorkWhileShiftIsLockedAndLeaveTheShiftedCombinationToOthersOtherwise) {
    ASSERT_EQ(server_.run("setxkbmap -option -layout us -option caps:shiftlock"), 0);
    desktoptest::ServerKeyboard hands(server_.display());
    ASSERT_TRUE(hands.ok());
    Keyboard probeConnection(server_.display());
    Display* probe = probeConnection.display();
    const auto shiftLocked = [probe] {
        XkbStateRec state{};
        XkbGetState(probe, XkbUseCoreKbd, &state);
        return (state.locked_mods & ShiftMask) != 0;
    };
    const auto press = [&hands](std::initializer_list<int> held, int key) {
        for (int k : held) hands.key(k, true);
        hands.tap(key);
        for (int k : held) hands.key(k, false);
    };
    const auto expectPressAndRelease = [](const std::vector<GlobalKeyEvent>& events, std::uint32_t id) {
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].id, id);
        EXPECT_TRUE(events[0].pressed);
        EXPECT_EQ(events[1].id, id);
        EXPECT_FALSE(events[1].pressed);
    };
    ASSERT_EQ(keys_->grab(7, keyK, GrabModifiers{.control = true, .alt = true}), GrabResult::grabbed);
    ASSERT_EQ(keys_->grab(8, keyD, GrabModifiers{.control = true, .shift = true}), GrabResult::grabbed);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        hands.tap(capsLock);
        ASSERT_TRUE(shiftLocked());
        EXPECT_TRUE(settle(*keys_).empty());
        press({leftControl, leftAlt}, keyK);
        expectPressAndRelease(collect(*keys_, 2), 7);
        press({leftControl}, keyD);  // Shift comes from the lock
        expectPressAndRelease(collect(*keys_, 2), 8);
        hands.tap(numLock);  // and Num Lock on as well
        press({leftControl, leftAlt}, keyK);
        hands.tap(numLock);
        expectPressAndRelease(collect(*keys_, 2), 7);

        hands.tap(capsLock);
        ASSERT_FALSE(shiftLocked());
        EXPECT_TRUE(settle(*keys_).empty());
        press({leftControl, leftAlt}, keyK);
        expectPressAndRelease(collect(*keys_, 2), 7);
        {
            // With Shift not locked the shortcut plus a held Shift is another program's to take.
            auto other = platform::desktop::makeX11GlobalKeys(server_.display());
            ASSERT_TRUE(other);
            ASSERT_EQ(other->grab(1, keyK, GrabModifiers{.control = true, .shift = true, .alt = true}),
                      GrabResult::grabbed);
            press({leftControl, leftAlt, leftShift}, keyK);
            expectPressAndRelease(collect(*other, 2), 1);
            EXPECT_TRUE(settle(*keys_).empty());
        }
    }

    // Shift already locked when the shortcut is set.
    hands.tap(capsLock);
    ASSERT_TRUE(shiftLocked());
    auto later = platform::desktop::makeX11GlobalKeys(server_.display());
    ASSERT_TRUE(later);
    keys_->ungrabAll();
    ASSERT_EQ(later->grab(3, keyK, GrabModifiers{.control = true, .alt = true}), GrabResult::grabbed);
    press({leftControl, leftAlt}, keyK);
    expectPressAndRelease(collect(*later, 2), 3);
    hands.tap(capsLock);
}

TEST_F(X11GlobalKeysTest, ACombinationAnotherClientHoldsIsAlreadyUsed) {
    Keyboard other(server_.display());
    Display* display = other.display();
    XGrabKey(display, keyK + 8, ControlMask | ShiftMask, DefaultRootWindow(display), False, GrabModeAsync,
             GrabModeAsync);
    XSync(display, False);
    EXPECT_EQ(keys_->grab(1, keyK, GrabModifiers{.control = true, .shift = true}), GrabResult::alreadyUsed);
    EXPECT_EQ(keys_->grab(2, keyK, GrabModifiers{.control = true, .alt = true}), GrabResult::grabbed);
    EXPECT_EQ(keys_->grab(3, 900, GrabModifiers{.control = true}), GrabResult::unknownKey);
}

TEST_F(X11GlobalKeysTest, RawEventsSeeTheRightControlKeyAlone) {
    keys_->setRawEventsEnabled(true);
    Keyboard keyboard(server_.display());
    keyboard.tap({}, platform::desktop::rightControlEvdevCode);
    const auto events = collect(*keys_, 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, GlobalKeyEvent::Kind::raw);
    EXPECT_EQ(events[0].evdevCode, platform::desktop::rightControlEvdevCode);
    EXPECT_TRUE(events[0].pressed);
    EXPECT_FALSE(events[1].pressed);

    keys_->setRawEventsEnabled(false);
    keyboard.tap({}, keyA);
    EXPECT_TRUE(collect(*keys_, 1).empty());
}

TEST_F(X11GlobalKeysTest, RawEventsKeepComingWhileAnotherClientGrabsTheKeyboard) {
    keys_->setRawEventsEnabled(true);
    Keyboard keyboard(server_.display());
    Display* other = keyboard.display();
    ASSERT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XSync(other, False);
    keyboard.tap({}, numLock);
    keyboard.tap({}, platform::desktop::rightControlEvdevCode);
    const auto events = collect(*keys_, 4);
    XUngrabKeyboard(other, CurrentTime);
    XSync(other, False);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].evdevCode, numLock);
    EXPECT_FALSE(events[1].pressed);
    EXPECT_EQ(events[2].evdevCode, platform::desktop::rightControlEvdevCode);
    EXPECT_TRUE(events[2].pressed);
    EXPECT_FALSE(events[3].pressed);
}

TEST_F(X11GlobalKeysTest, KeysDownFollowsTheKeyboard) {
    Keyboard keyboard(server_.display());
    keyboard.key(keyA, true);
    keyboard.key(leftControl, true);
    auto down = keys_->keysDown();
    EXPECT_NE(std::find(down.begin(), down.end(), keyA), down.end());
    EXPECT_NE(std::find(down.begin(), down.end(), leftControl), down.end());
    keyboard.key(keyA, false);
    keyboard.key(leftControl, false);
    down = keys_->keysDown();
    EXPECT_EQ(std::find(down.begin(), down.end(), keyA), down.end());
}

TEST(VirtualKeyCodesTest, PositionsMapBothWays) {
    const std::pair<std::uint16_t, int> table[] = {
        {0, 30}, {49, 57}, {53, 1}, {122, 59}, {96, 63}, {36, 28}, {9, 47}, {6, 44}, {1, 31}, {126, 103}};
    for (const auto& [virtualKey, evdev] : table) {
        EXPECT_EQ(platform::desktop::evdevCodeForVirtualKey(virtualKey), evdev) << virtualKey;
        EXPECT_EQ(platform::desktop::virtualKeyForEvdevCode(evdev), virtualKey) << evdev;
    }
    EXPECT_EQ(platform::desktop::evdevCodeForVirtualKey(63), 97);  // Fn is Right Ctrl
    EXPECT_EQ(platform::desktop::evdevCodeForVirtualKey(62), 97);
    EXPECT_EQ(platform::desktop::virtualKeyForEvdevCode(97), 63);
    EXPECT_FALSE(platform::desktop::evdevCodeForVirtualKey(0x34));
    EXPECT_FALSE(platform::desktop::virtualKeyForEvdevCode(500));
}

}  // namespace
