// The core's timers on the Qt event loop: a cancelled timer's tick (which
// may own a suspended task) goes at once, not with the QTimer later, and
// the application's end drops every tick without running any.
#include "talvero/desktop/QtTimerScheduler.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qt_timer_scheduler_tests {

using std::chrono::milliseconds;
using talvero::desktop::QtTimerScheduler;

TEST(QtTimerSchedulerTest, ACancelledTickGoesAtOnceAndNeverRuns) {
    QtTimerScheduler timers;
    auto held = std::make_shared<int>(0);
    bool cancelledRan = false;
    bool laterRan = false;
    const auto id = timers.after(milliseconds(1), [held, &cancelledRan] { cancelledRan = true; });
    timers.after(milliseconds(20), [&laterRan] { laterRan = true; });
    timers.cancel(id);
    EXPECT_EQ(held.use_count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return laterRan; }, 30000));
    EXPECT_FALSE(cancelledRan);
    EXPECT_EQ(timers.activeCount(), 0u);
}

TEST(QtTimerSchedulerTest, ATickThatCancelsItsOwnTimerRunsToItsEnd) {
    QtTimerScheduler timers;
    auto held = std::make_shared<int>(0);
    int ticks = 0;
    long heldAfterCancel = 0;
    auto id = std::make_shared<talvero::TimerScheduler::TimerID>(0);
    *id = timers.repeat(milliseconds(1), [&timers, id, held, &ticks, &heldAfterCancel] {
        timers.cancel(*id);
        heldAfterCancel = held.use_count();  // still its own captures
        ++ticks;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, 30000));
    EXPECT_EQ(heldAfterCancel, 2);
    EXPECT_EQ(held.use_count(), 1);  // gone once it returned
    bool laterRan = false;
    timers.after(milliseconds(20), [&laterRan] { laterRan = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return laterRan; }, 30000));
    EXPECT_EQ(ticks, 1);
}

TEST(QtTimerSchedulerTest, CancelAllDropsEveryTickAndNoneRuns) {
    QtTimerScheduler timers;
    auto held = std::make_shared<int>(0);
    bool ran = false;
    timers.after(milliseconds(1), [held, &ran] { ran = true; });
    timers.repeat(milliseconds(1), [held, &ran] { ran = true; });
    EXPECT_EQ(timers.cancelAll(), 2u);
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(timers.activeCount(), 0u);
    bool laterRan = false;
    timers.after(milliseconds(20), [&laterRan] { laterRan = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return laterRan; }, 30000));
    EXPECT_FALSE(ran);
}

}  // namespace qt_timer_scheduler_tests
