#include "platform/concurrency/ManualSleeper.h"
#include "platform/concurrency/Sleep.h"
#include "platform/concurrency/Sleeper.h"

#include "Counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using concurrencytest::failureGuard;
using platform::ManualSleeper;
using Clock = std::chrono::steady_clock;

TEST(Sleep, AlreadyStoppedReturnsFalseAtOnce) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(platform::sleepFor(std::chrono::hours(1), stop.get_token()));
    EXPECT_FALSE(platform::Sleeper::real()->sleepFor(std::chrono::hours(1), stop.get_token()));
}

TEST(Sleep, StopWakesASleeper) {
    std::stop_source stop;
    std::atomic<int> result{-1};
    std::jthread sleeper([&] { result = platform::sleepFor(failureGuard, stop.get_token()) ? 1 : 0; });
    stop.request_stop();
    sleeper.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(Sleep, StopWakesAnEndlessSleep) {
    std::stop_source stop;
    std::atomic<int> result{-1};
    std::jthread sleeper([&] {
        result = platform::sleepUntil(Clock::time_point::max(), stop.get_token()) ? 1 : 0;
    });
    stop.request_stop();
    sleeper.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(Sleep, FullSleepReturnsTrueAfterTheDuration) {
    const auto start = Clock::now();
    EXPECT_TRUE(platform::sleepFor(2ms, {}));
    EXPECT_GE(Clock::now() - start, 2ms);
    EXPECT_TRUE(platform::sleepFor(-5s, {}));
    EXPECT_TRUE(platform::Sleeper::real()->sleepFor(0s, {}));
}

TEST(Sleep, DeadlineAfterSaturates) {
    const Clock::time_point now{1h};
    EXPECT_EQ(platform::deadlineAfter(now, 5s), now + 5s);
    EXPECT_EQ(platform::deadlineAfter(now, -5s), now);
    EXPECT_EQ(platform::deadlineAfter(now, Clock::duration::max()), Clock::time_point::max());
    EXPECT_EQ(platform::deadlineAfter(Clock::time_point{-1h}, Clock::duration::max()),
              Clock::time_point{-1h} + Clock::duration::max());
}

TEST(ManualSleeper, InstantModeAdvancesTheClockAndRecordsRequests) {
    ManualSleeper sleeper(ManualSleeper::Mode::instant);
    const auto start = sleeper.now();
    EXPECT_TRUE(sleeper.sleepFor(5s, {}));
    EXPECT_TRUE(sleeper.sleepFor(2s, {}));
    EXPECT_TRUE(sleeper.sleepUntil(start, {}));  // already past
    EXPECT_EQ(sleeper.now(), start + 7s);
    EXPECT_EQ(sleeper.requests(), (std::vector<Clock::duration>{5s, 2s, 0s}));
}

TEST(ManualSleeper, StoppedSleepIsRecordedButDoesNotMoveTheClock) {
    ManualSleeper sleeper(ManualSleeper::Mode::instant);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(sleeper.sleepFor(3s, stop.get_token()));
    EXPECT_EQ(sleeper.now(), Clock::time_point{});
    EXPECT_EQ(sleeper.requests(), (std::vector<Clock::duration>{3s}));
}

TEST(ManualSleeper, HeldSleepWaitsUntilTheClockReachesItsDeadline) {
    ManualSleeper sleeper;
    std::atomic<int> result{-1};
    std::jthread thread([&] { result = sleeper.sleepFor(10s, {}) ? 1 : 0; });
    ASSERT_TRUE(sleeper.waitForSleeping(1, failureGuard));
    sleeper.advance(4s);
    EXPECT_EQ(sleeper.sleeping(), 1u);  // 4 s of 10: still asleep
    EXPECT_EQ(result.load(), -1);
    sleeper.advance(6s);
    thread.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(sleeper.sleeping(), 0u);
}

TEST(ManualSleeper, StopWakesAHeldSleep) {
    ManualSleeper sleeper;
    std::stop_source stop;
    std::atomic<int> result{-1};
    std::jthread thread([&] { result = sleeper.sleepFor(10s, stop.get_token()) ? 1 : 0; });
    ASSERT_TRUE(sleeper.waitForSleeping(1, failureGuard));
    stop.request_stop();
    thread.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(sleeper.now(), Clock::time_point{});
}

}  // namespace
