// Grabs, raw key events and key state against a private X server, with key
// presses sent from another client through XTest.
#include <gtest/gtest.h>

#include "platform/desktop/GlobalKeys.h"
#include "platform/desktop/VirtualKeyCodes.h"

#include <XvfbFixture.h>

#include "XTestKeyboard.h"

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
