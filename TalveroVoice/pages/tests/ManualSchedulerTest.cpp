/*
 * Checks that scheduled work runs only as the test advances the scheduler's clock, in due order,
 * including work added by other work.
 */
#include "talvero/pages/ManualScheduler.h"

#include <gtest/gtest.h>

#include <string>

namespace pages = talvero::pages;
using std::chrono::milliseconds;

TEST(ManualSchedulerTest, RunsWorkInDueOrderWhenTheClockPassesIt) {
    pages::ManualScheduler scheduler;
    std::string log;
    scheduler.after(milliseconds(1500), [&] { log += "b"; });
    scheduler.after(milliseconds(500), [&] { log += "a"; });
    scheduler.after(milliseconds(1500), [&] { log += "c"; });  // ties keep scheduling order
    scheduler.advance(milliseconds(499));
    EXPECT_EQ(log, "");
    // 499 + 1 reaches 500 exactly: work runs at its due time, not after it.
    scheduler.advance(milliseconds(1));
    EXPECT_EQ(log, "a");
    scheduler.advance(milliseconds(1000));
    EXPECT_EQ(log, "abc");
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST(ManualSchedulerTest, WorkScheduledByWorkRunsWhenDue) {
    pages::ManualScheduler scheduler;
    std::string log;
    scheduler.after(milliseconds(100), [&] {
        log += "first";
        scheduler.after(milliseconds(100), [&] { log += "+second"; });
    });
    // The inner delay counts from 100, when the outer work was due, not from 150: it falls due at
    // 200.
    scheduler.advance(milliseconds(150));
    EXPECT_EQ(log, "first");
    scheduler.advance(milliseconds(50));
    EXPECT_EQ(log, "first+second");
    EXPECT_EQ(scheduler.now(), milliseconds(200));
}
