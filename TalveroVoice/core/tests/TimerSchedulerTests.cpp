#include "talvero/TimerScheduler.h"

#include <gtest/gtest.h>

#include <string>

namespace timer_scheduler_tests {

using std::chrono::milliseconds;

TEST(ManualTimerSchedulerTest, AfterRunsOnceInDueOrderWhenTheClockPassesIt) {
    talvero::ManualTimerScheduler timers;
    std::string log;
    timers.after(milliseconds(1500), [&] { log += "b"; });
    timers.after(milliseconds(500), [&] { log += "a"; });
    timers.after(milliseconds(1500), [&] { log += "c"; });  // ties keep scheduling order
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

}  // namespace timer_scheduler_tests
