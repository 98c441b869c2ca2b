/*
 * Drives observables and signals from the outside: callbacks record what they see in local
 * variables, and the assertions compare that record with the expected calls. The returned
 * subscriptions are held in named variables, since several tests depend on when one is reset,
 * moved or outlives its signal.
 */
#include "platform/observe/Observable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(ObservableTest, NotifiesOnlyWhenTheValueDiffers) {
    platform::Observable<std::string> name("a");
    std::vector<std::string> seen;
    auto subscription = name.observe([&](const std::string& value) { seen.push_back(value); });

    EXPECT_FALSE(name.set("a"));
    EXPECT_TRUE(name.set("b"));
    name = "b";
    name = "c";

    EXPECT_EQ(seen, (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(name.get(), "c");
}

TEST(ObservableTest, ObserverSeesTheStoredValue) {
    platform::Observable<std::optional<int>> level;
    std::optional<int> readBack;
    // Ignores its argument and reads the observable again, so the check passes only if the new
    // value is stored before observers run.
    auto subscription = level.observe([&](const std::optional<int>&) { readBack = level.get(); });
    level = 7;
    EXPECT_EQ(readBack, 7);
}

TEST(SignalTest, DisconnectStopsCallsAndSubscriptionMayOutliveTheSignal) {
    platform::Subscription outliving;
    int calls = 0;
    {
        platform::Signal<> changed;
        auto first = changed.connect([&] { ++calls; });
        outliving = changed.connect([&] { calls += 10; });
        changed.emit();
        first.reset();
        changed.emit();
        // The first emit runs both callbacks (1 + 10 = 11); with the first one reset, the second
        // emit adds only 10.
        EXPECT_EQ(calls, 21);
        EXPECT_EQ(changed.connectionCount(), 1u);
    }
    outliving.reset();  // the signal is gone: nothing to disconnect, no crash
    EXPECT_FALSE(outliving.connected());
}

TEST(SignalTest, CallbacksMayDisconnectOthersAndConnectNewOnesWhileEmitting) {
    platform::Signal<int> changed;
    std::vector<std::string> calls;
    platform::Subscription second;
    platform::Subscription added;
    auto first = changed.connect([&](int value) {
        calls.push_back("first " + std::to_string(value));
        second.reset();
        if (!added.connected()) {
            added = changed.connect([&](int v) { calls.push_back("added " + std::to_string(v)); });
        }
    });
    second = changed.connect([&](int value) { calls.push_back("second " + std::to_string(value)); });

    changed.emit(1);
    changed.emit(2);

    // "second" is disconnected before its turn in the first emit, so it never runs. "added" is
    // connected during that emit but is first called by the next one.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "first 2", "added 2"}));
}

TEST(SignalTest, CallbackMayDisconnectItself) {
    platform::Signal<> changed;
    int calls = 0;
    platform::Subscription self;
    self = changed.connect([&] {
        ++calls;
        self.reset();
    });
    changed.emit();
    changed.emit();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(changed.connectionCount(), 0u);
}

TEST(SignalTest, MovedSubscriptionKeepsTheConnection) {
    platform::Signal<> changed;
    int calls = 0;
    platform::Subscription moved;
    {
        auto original = changed.connect([&] { ++calls; });
        // The moved-from object is destroyed at the end of this block, which must not disconnect
        // the callback.
        moved = std::move(original);
    }
    changed.emit();
    EXPECT_EQ(calls, 1);
}

}  // namespace
