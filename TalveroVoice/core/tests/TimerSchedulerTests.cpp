/*
 * Checks ManualTimerScheduler, whose clock moves only through advance, so the tests need no real
 * waiting. Work runs inside advance in order of due time, and cancelling destroys the stored
 * callable at once, together with what it captured.
 */
#include "talvero/TimerScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace timer_scheduler_tests {

using std::chrono::milliseconds;

TEST(ManualTimerSchedulerTest, AfterRunsOnceInDueOrderWhenTheClockPassesIt) {
    talvero::ManualTimerScheduler timers;
    std::string log;
    timers.after(milliseconds(1500), [&] { log += "b"; });
    timers.after(milliseconds(500), [&] { log += "a"; });
    timers.after(milliseconds(1500), [&] { log += "c"; });  // ties keep scheduling order
    // Work is due when the clock reaches its time, not a millisecond sooner: nothing at 499, a at
    // 500.
    timers.advance(milliseconds(499));
    EXPECT_EQ(log, "");
    timers.advance(milliseconds(1));
    EXPECT_EQ(log, "a");
    timers.advance(milliseconds(1000));
    EXPECT_EQ(log, "abc");
    timers.advance(milliseconds(5000));
    EXPECT_EQ(log, "abc");
    EXPECT_EQ(timers.activeCount(), 0u);
}

TEST(ManualTimerSchedulerTest, WorkScheduledByWorkRunsWhenDueNotAtOnce) {
    talvero::ManualTimerScheduler timers;
    std::string log;
    timers.after(milliseconds(100), [&] {
        log += "first";
        // While work runs, the clock stands at that work's own due time, 100, not at the 150 being
        // advanced to, so this falls due at 200.
        timers.after(milliseconds(100), [&] { log += "+second"; });
    });
    timers.advance(milliseconds(150));
    EXPECT_EQ(log, "first");
    timers.advance(milliseconds(49));
    EXPECT_EQ(log, "first");
    timers.advance(milliseconds(1));
    EXPECT_EQ(log, "first+second");
}

TEST(ManualTimerSchedulerTest, ACancelledAfterNeverRuns) {
    talvero::ManualTimerScheduler timers;
    bool ran = false;
    const auto id = timers.after(milliseconds(10), [&] { ran = true; });
    timers.cancel(id);
    timers.advance(milliseconds(100));
    EXPECT_FALSE(ran);
}

TEST(ManualTimerSchedulerTest, CancelAllDropsEveryTickAtOnceAndNoneRuns) {
    talvero::ManualTimerScheduler timers;
    auto held = std::make_shared<int>(0);  // what the ticks hold
    bool ran = false;
    timers.after(milliseconds(10), [held, &ran] { ran = true; });
    timers.repeat(milliseconds(20), [held, &ran] { ran = true; });
    // One count is the local pointer and one is the copy in each tick. The fall to 1 below shows
    // that cancelAll frees the ticks itself and does not leave them to a later advance.
    EXPECT_EQ(held.use_count(), 3);
    EXPECT_EQ(timers.cancelAll(), 2u);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(timers.activeCount(), 0u);
    timers.advance(milliseconds(100));
    EXPECT_FALSE(ran);
}

// A tick's captures may call the scheduler as they go (a task's locals do).
struct SchedulesWhenGone {
    talvero::ManualTimerScheduler* timers;
    bool* ran;
    SchedulesWhenGone(talvero::ManualTimerScheduler* scheduler, bool* flag) : timers(scheduler), ran(flag) {}
    // A copy would schedule a second time when it is destroyed.
    SchedulesWhenGone(const SchedulesWhenGone&) = delete;
    SchedulesWhenGone& operator=(const SchedulesWhenGone&) = delete;
    ~SchedulesWhenGone() {
        // The flag's address is taken out first, since a lambda holding this would outlive the
        // object.
        bool* later = ran;
        timers->after(milliseconds(10), [later] { *later = true; });
    }
};

TEST(ManualTimerSchedulerTest, ACancelledTickGoesAtOnceAndMayScheduleAsItGoes) {
    talvero::ManualTimerScheduler timers;
    bool ran = false;
    auto goes = std::make_shared<SchedulesWhenGone>(&timers, &ran);
    const auto id = timers.after(milliseconds(10), [goes] {});
    std::weak_ptr<SchedulesWhenGone> watch = goes;
    // The tick now holds the last reference, so the destructor runs inside cancel and calls after
    // on the same scheduler.
    goes.reset();
    timers.cancel(id);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(timers.activeCount(), 1u);  // the one it scheduled
    timers.advance(milliseconds(10));
    EXPECT_TRUE(ran);
}

}  // namespace timer_scheduler_tests
