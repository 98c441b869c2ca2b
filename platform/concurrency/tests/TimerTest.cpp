#include "platform/concurrency/ManualSleeper.h"
#include "platform/concurrency/Timer.h"

#include "Counter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace std::chrono_literals;
using concurrencytest::Counter;
using concurrencytest::failureGuard;
using platform::ManualSleeper;
using platform::Timer;
using Clock = std::chrono::steady_clock;

class TimerTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualSleeper> clock = std::make_shared<ManualSleeper>();
    Counter fired;

    std::function<void()> count() {
        return [this] { fired.increment(); };
    }
};

TEST_F(TimerTest, OneShotFiresOnceAtItsDeadline) {
    Timer timer(5s, Timer::Mode::once, count(), clock);
    ASSERT_TRUE(clock->waitForSleeping(1, failureGuard));
    clock->advance(5s);
    ASSERT_TRUE(fired.waitFor(1));
    clock->advance(50s);
    timer.cancel();  // joins: the thread ended after firing
    EXPECT_EQ(fired.value(), 1);
    EXPECT_EQ(clock->requests(), (std::vector<Clock::duration>{5s}));
}

TEST_F(TimerTest, RepeatingFiresOnEveryInterval) {
    Timer timer(2s, Timer::Mode::repeating, count(), clock);
    for (int tick = 1; tick <= 3; ++tick) {
        ASSERT_TRUE(clock->waitForSleeping(1, failureGuard));
        clock->advance(2s);
        ASSERT_TRUE(fired.waitFor(tick));
    }
    timer.cancel();
    EXPECT_EQ(fired.value(), 3);
}

TEST_F(TimerTest, RepeatingSkipsTicksMissedWhileBehind) {
    Timer timer(1s, Timer::Mode::repeating, count(), clock);
    ASSERT_TRUE(clock->waitForSleeping(1, failureGuard));
    clock->advance(3500ms);
    ASSERT_TRUE(fired.waitFor(1));
    ASSERT_TRUE(clock->waitForSleeping(1, failureGuard));
    timer.cancel();
    EXPECT_EQ(fired.value(), 1);
    // Next tick on the original grid (4 s), not a burst for 2 s and 3 s.
    EXPECT_EQ(clock->requests(), (std::vector<Clock::duration>{1s, 500ms}));
}

TEST_F(TimerTest, CancelBeforeTheDeadlinePreventsTheCallback) {
    Timer timer(5s, Timer::Mode::once, count(), clock);
    ASSERT_TRUE(clock->waitForSleeping(1, failureGuard));
    timer.cancel();
    EXPECT_EQ(clock->sleeping(), 0u);
    clock->advance(10s);
    timer.cancel();  // a second cancel is harmless
    EXPECT_EQ(fired.value(), 0);
}

TEST_F(TimerTest, CallbackMayCancelItsOwnTimer) {
    std::atomic<Timer*> self{nullptr};
    Timer timer(1s, Timer::Mode::repeating,
                [&] {
                    fired.increment();
                    if (fired.value() == 2) {
                        self.load()->cancel();
                    }
                },
                clock);
    self = &timer;  // before the first advance, so before any callback
    for (int tick = 1; tick <= 2; ++tick) {
        ASSERT_TRUE(clock->waitForSleeping(1, failureGuard));
        clock->advance(1s);
        ASSERT_TRUE(fired.waitFor(tick));
    }
    timer.cancel();
    clock->advance(10s);
    EXPECT_EQ(fired.value(), 2);
    EXPECT_EQ(clock->sleeping(), 0u);
}

TEST_F(TimerTest, DestructionWhileWaitingJoinsWithoutFiring) {
    {
        Timer timer(1h, Timer::Mode::repeating, count(), clock);
        ASSERT_TRUE(clock->waitForSleeping(1, failureGuard));
    }
    EXPECT_EQ(clock->sleeping(), 0u);
    EXPECT_EQ(fired.value(), 0);
}

TEST_F(TimerTest, ThrowingCallbackEndsTheTimer) {
    Timer timer(1s, Timer::Mode::repeating,
                [this] {
                    fired.increment();
                    throw std::runtime_error("callback failed");
                },
                clock);
    ASSERT_TRUE(clock->waitForSleeping(1, failureGuard));
    clock->advance(1s);
    ASSERT_TRUE(fired.waitFor(1));
    timer.cancel();
    EXPECT_EQ(clock->requests().size(), 1u);  // never slept again
}

TEST_F(TimerTest, RealClockOneShotFires) {
    Timer timer(1ms, Timer::Mode::once, count());
    EXPECT_TRUE(fired.waitFor(1));
}

TEST_F(TimerTest, InvalidArgumentsAreRefused) {
    EXPECT_THROW(Timer(0s, Timer::Mode::repeating, count(), clock), std::invalid_argument);
    EXPECT_THROW(Timer(-1s, Timer::Mode::once, count(), clock), std::invalid_argument);
    EXPECT_THROW(Timer(1s, Timer::Mode::once, nullptr, clock), std::invalid_argument);
    EXPECT_THROW(Timer(1s, Timer::Mode::once, count(), nullptr), std::invalid_argument);
}

}  // namespace
