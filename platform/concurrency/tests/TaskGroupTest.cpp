#include "platform/concurrency/TaskGroup.h"

#include "platform/concurrency/Sleep.h"

#include "Counter.h"

#include <gtest/gtest.h>

#include <latch>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using concurrencytest::Counter;
using concurrencytest::failureGuard;
using platform::TaskGroup;

TEST(TaskGroup, ResultsComeInSpawnOrderWhateverOrderTasksFinish) {
    constexpr int tasks = 4;
    TaskGroup<int> group(tasks);
    Counter finished;
    std::mutex orderMutex;
    std::vector<int> finishOrder;
    for (int k = 0; k < tasks; ++k) {
        group.spawn([&, k](std::stop_token) {
            // Task k finishes only after every later-spawned task has.
            if (!finished.waitFor(tasks - 1 - k)) {
                throw std::runtime_error("task " + std::to_string(k) + " was never released");
            }
            {
                std::lock_guard lock(orderMutex);
                finishOrder.push_back(k);
            }
            finished.increment();
            return k * 10;
        });
    }
    EXPECT_EQ(group.wait(), (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(finishOrder, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_TRUE(group.wait().empty());  // wait() leaves the group empty
}

TEST(TaskGroup, MoreTasksThanThreadsAllRunInOrder) {
    TaskGroup<std::string> group(2);
    for (int i = 0; i < 50; ++i) {
        group.spawn([i](std::stop_token) { return std::to_string(i); });
    }
    const auto results = group.wait();
    ASSERT_EQ(results.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(results[static_cast<std::size_t>(i)], std::to_string(i));
    }
}

TEST(TaskGroup, FirstErrorCancelsSiblingsAndIsTheOneRethrown) {
    TaskGroup<int> group(3);
    std::latch siblingsStarted(2);
    Counter sawStop;
    for (int i = 0; i < 2; ++i) {
        group.spawn([&](std::stop_token stop) -> int {
            siblingsStarted.count_down();
            if (platform::sleepFor(failureGuard, stop)) {
                return 1;  // never cancelled: the test fails below
            }
            sawStop.increment();
            throw std::runtime_error("later");  // must not replace the first error
        });
    }
    group.spawn([&](std::stop_token) -> int {
        siblingsStarted.wait();
        throw std::runtime_error("first");
    });

    try {
        group.wait();
        FAIL() << "wait() should rethrow";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "first");
    }
    EXPECT_EQ(sawStop.value(), 2);
    EXPECT_TRUE(group.cancelled());
}

TEST(TaskGroup, CancelFromOutsideStopsTasksWhichMayStillReturn) {
    TaskGroup<int> group(2);
    std::latch started(2);
    for (int i = 0; i < 2; ++i) {
        group.spawn([&](std::stop_token stop) {
            started.count_down();
            return platform::sleepFor(failureGuard, stop) ? 1 : 0;
        });
    }
    started.wait();
    group.cancel();
    EXPECT_EQ(group.wait(), (std::vector<int>{0, 0}));

    // A task spawned after cancellation still runs, already stopped.
    group.spawn([](std::stop_token stop) { return stop.stop_requested() ? 7 : 0; });
    EXPECT_EQ(group.wait(), (std::vector<int>{7}));
}

TEST(TaskGroup, ParentTokenCancelsTheGroup) {
    std::stop_source parent;
    TaskGroup<void> group(2, parent.get_token());
    std::latch started(2);
    Counter sawStop;
    for (int i = 0; i < 2; ++i) {
        group.spawn([&](std::stop_token stop) {
            started.count_down();
            if (!platform::sleepFor(failureGuard, stop)) {
                sawStop.increment();
            }
        });
    }
    started.wait();
    parent.request_stop();
    group.wait();
    EXPECT_EQ(sawStop.value(), 2);
}

TEST(TaskGroup, AlreadyStoppedParentGivesAStoppedGroup) {
    std::stop_source parent;
    parent.request_stop();
    TaskGroup<bool> group(1, parent.get_token());
    group.spawn([](std::stop_token stop) { return stop.stop_requested(); });
    EXPECT_EQ(group.wait(), (std::vector<bool>{true}));
}

TEST(TaskGroup, VoidGroupRethrowsTheError) {
    TaskGroup<void> group(2);
    group.spawn([](std::stop_token) { throw std::logic_error("broken"); });
    EXPECT_THROW(group.wait(), std::logic_error);
    EXPECT_NO_THROW(group.wait());  // reported once
}

TEST(TaskGroup, TasksMaySpawnMoreTasks) {
    TaskGroup<int> group(2);
    group.spawn([&](std::stop_token) {
        group.spawn([](std::stop_token) { return 2; });
        return 1;
    });
    EXPECT_EQ(group.wait(), (std::vector<int>{1, 2}));
}

TEST(TaskGroup, DestructionWithoutWaitCancelsAndJoins) {
    Counter sawStop;
    {
        TaskGroup<void> group(2);
        std::latch started(2);
        for (int i = 0; i < 2; ++i) {
            group.spawn([&](std::stop_token stop) {
                started.count_down();
                if (!platform::sleepFor(failureGuard, stop)) {
                    sawStop.increment();
                }
            });
        }
        started.wait();
    }
    EXPECT_EQ(sawStop.value(), 2);
}

TEST(TaskGroup, ZeroThreadsIsRefused) {
    EXPECT_THROW(TaskGroup<int>(0), std::invalid_argument);
}

}  // namespace
