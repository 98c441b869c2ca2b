// The worker pool of the long-audio pipeline: which worker takes which task,
// the order results are collected in, and how the first error or a stop of the
// caller ends everything.

#include "ChunkWorkerScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace ombrisonic::detail {
namespace {

// Tasks wait here until the test releases them one by one.
class Gates {
public:
    explicit Gates(std::size_t count) : open_(count, false) {}
    void open(std::size_t i) {
        std::lock_guard lock(mutex_);
        open_[i] = true;
        changed_.notify_all();
    }
    // Waits for gate i; false when stopped first.
    bool wait(std::size_t i, std::stop_token stop) {
        std::unique_lock lock(mutex_);
        return changed_.wait(lock, stop, [&] { return open_[i]; });
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::vector<bool> open_;
};

struct Done {
    std::size_t task;
    std::int64_t worker;
};

TEST(ChunkWorkerSchedulerTest, ResultsArriveInFinishingOrderAndFreedWorkersAreReused) {
    Gates gates(4);
    std::vector<Done> collected;
    std::vector<std::int64_t> startedOn;
    ChunkWorkerScheduler<std::size_t> scheduler(2, {}, [&](std::size_t&& task, std::int64_t worker) {
        collected.push_back({task, worker});
    });
    scheduler.run([&] {
        for (std::size_t t = 0; t < 4; ++t) {
            if (t == 2) gates.open(1);  // task 1 finishes before task 0
            if (t == 3) gates.open(2);
            startedOn.push_back(scheduler.start([&, t](std::int64_t, std::stop_token stop) {
                if (!gates.wait(t, stop)) throw std::runtime_error("stopped");
                return t;
            }));
        }
        gates.open(0);
        gates.open(3);
    });
    // Task 2 waits for a free worker: worker 1, freed by task 1; task 3 then takes worker 1 again after task 2.
    EXPECT_EQ(startedOn, (std::vector<std::int64_t>{0, 1, 1, 1}));
    ASSERT_EQ(collected.size(), 4U);
    EXPECT_EQ(collected[0].task, 1U);
    EXPECT_EQ(collected[0].worker, 1);
    EXPECT_EQ(collected[1].task, 2U);
    // The last two finish in any order.
    EXPECT_EQ(collected[2].task + collected[3].task, 3U);
}

TEST(ChunkWorkerSchedulerTest, OneWorkerRunsTasksStrictlyInOrder) {
    std::vector<std::size_t> collected;
    std::atomic<int> running{0};
    std::atomic<int> overlap{0};
    ChunkWorkerScheduler<std::size_t> scheduler(1, {}, [&](std::size_t&& task, std::int64_t worker) {
        EXPECT_EQ(worker, 0);
        collected.push_back(task);
    });
    scheduler.run([&] {
        for (std::size_t t = 0; t < 5; ++t) {
            scheduler.start([&, t](std::int64_t, std::stop_token) {
                if (running.fetch_add(1) != 0) overlap.fetch_add(1);
                running.fetch_sub(1);
                return t;
            });
        }
    });
    EXPECT_EQ(collected, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(overlap.load(), 0);
}

TEST(ChunkWorkerSchedulerTest, FirstErrorCancelsAndAwaitsTheOthers) {
    Gates gates(3);
    std::atomic<int> cancelled{0};
    std::vector<std::size_t> collected;
    ChunkWorkerScheduler<std::size_t> scheduler(3, {}, [&](std::size_t&& task, std::int64_t) {
        collected.push_back(task);
    });
    const auto waitingTask = [&](std::size_t t) {
        return [&, t](std::int64_t, std::stop_token stop) -> std::size_t {
            if (!gates.wait(t, stop)) {
                cancelled.fetch_add(1);
                throw std::logic_error("second error, dropped");
            }
            return t;
        };
    };
    try {
        scheduler.run([&] {
            scheduler.start(waitingTask(0));
            scheduler.start(waitingTask(1));
            scheduler.start([](std::int64_t, std::stop_token) -> std::size_t { throw std::runtime_error("first"); });
        });
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "first");
    }
    // Both waiting tasks saw the stop and ended before run() returned.
    EXPECT_EQ(cancelled.load(), 2);
    EXPECT_TRUE(collected.empty());
}

TEST(ChunkWorkerSchedulerTest, CallerStopEndsWithCancellationAfterJoiningTasks) {
    Gates gates(2);
    std::stop_source caller;
    std::atomic<int> stoppedTasks{0};
    ChunkWorkerScheduler<std::size_t> scheduler(2, caller.get_token(), [](std::size_t&&, std::int64_t) {});
    EXPECT_THROW(scheduler.run([&] {
        for (std::size_t t = 0; t < 2; ++t) {
            scheduler.start([&, t](std::int64_t, std::stop_token stop) -> std::size_t {
                if (!gates.wait(t, stop)) {
                    stoppedTasks.fetch_add(1);
                    throw platform::CancellationError();
                }
                return t;
            });
        }
        caller.request_stop();
    }),
                 platform::CancellationError);
    EXPECT_EQ(stoppedTasks.load(), 2);
}

TEST(ChunkWorkerScheduler, CollectThatStartsATaskNeverDoublesAWorker) {
    std::atomic<int> busy[2] = {0, 0};
    std::atomic<bool> doubled{false};
    int followUps = 0;
    std::function<int(std::int64_t, std::stop_token)> task = [&](std::int64_t worker, std::stop_token) {
        if (busy[worker]++ != 0) doubled = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --busy[worker];
        return 0;
    };
    std::function<void(int&&, std::int64_t)> collect;
    ChunkWorkerScheduler<int> scheduler(2, {}, [&](int&& result, std::int64_t worker) { collect(std::move(result), worker); });
    collect = [&](int&&, std::int64_t) {
        if (followUps++ < 8) scheduler.start(task);  // a follow-up takes the worker just freed
    };
    scheduler.run([&] {
        for (int i = 0; i < 6; ++i) scheduler.start(task);
    });
    EXPECT_FALSE(doubled.load());
    EXPECT_EQ(followUps, 14);
}

TEST(ChunkWorkerSchedulerTest, RunEachTakesEveryTaskOnceInOrderWithoutDoublingAWorker) {
    for (const std::size_t workers : {std::size_t{1}, std::size_t{3}}) {
        SCOPED_TRACE(workers);
        constexpr std::size_t kTasks = 40;
        std::atomic<int> busy[3] = {0, 0, 0};
        std::atomic<bool> doubled{false};
        std::vector<std::size_t> taken;
        std::vector<std::size_t> collected;
        ChunkWorkerScheduler<std::size_t> scheduler(workers, {}, [&](std::size_t&& task, std::int64_t) {
            // A task's result comes after the notice that it was taken.
            EXPECT_NE(std::find(taken.begin(), taken.end(), task), taken.end());
            collected.push_back(task);
        });
        scheduler.runEach(
            kTasks,
            [&](std::size_t i, std::int64_t worker, std::stop_token) {
                if (busy[worker]++ != 0) doubled = true;
                std::this_thread::yield();
                --busy[worker];
                return i;
            },
            [&](std::size_t i) { taken.push_back(i); });
        EXPECT_FALSE(doubled.load());
        ASSERT_EQ(taken.size(), kTasks);
        ASSERT_EQ(collected.size(), kTasks);
        std::sort(taken.begin(), taken.end());
        std::sort(collected.begin(), collected.end());
        for (std::size_t i = 0; i < kTasks; ++i) {
            EXPECT_EQ(taken[i], i);
            EXPECT_EQ(collected[i], i);
        }
    }
}

TEST(ChunkWorkerSchedulerTest, RunEachWorkersGoOnWhileTheCallingThreadIsBusy) {
    // The first collect holds the calling thread until every task has run:
    // the workers must take the rest themselves (this would never finish if a
    // worker waited for the calling thread to hand it a task).
    constexpr std::size_t kTasks = 12;
    std::mutex mutex;
    std::condition_variable allRan;
    std::size_t ran = 0;
    bool first = true;
    bool sawAllRun = false;
    ChunkWorkerScheduler<std::size_t> scheduler(2, {}, [&](std::size_t&&, std::int64_t) {
        if (!std::exchange(first, false)) return;
        std::unique_lock lock(mutex);
        sawAllRun = allRan.wait_for(lock, std::chrono::seconds(30), [&] { return ran == kTasks; });
    });
    scheduler.runEach(
        kTasks,
        [&](std::size_t i, std::int64_t, std::stop_token) {
            std::lock_guard lock(mutex);
            ++ran;
            allRan.notify_all();
            return i;
        },
        [](std::size_t) {});
    EXPECT_TRUE(sawAllRun);
}

TEST(ChunkWorkerSchedulerTest, RunEachFirstErrorStopsTheRestAndIsRethrown) {
    std::atomic<int> started{0};
    std::vector<std::size_t> collected;
    ChunkWorkerScheduler<std::size_t> scheduler(2, {}, [&](std::size_t&& task, std::int64_t) { collected.push_back(task); });
    EXPECT_THROW(scheduler.runEach(
                     1000,
                     [&](std::size_t i, std::int64_t, std::stop_token stop) -> std::size_t {
                         started.fetch_add(1);
                         if (i == 3) throw std::runtime_error("window 3");
                         // Later tasks last until the stop, so the error is sure to end them.
                         while (i > 3 && !stop.stop_requested()) std::this_thread::yield();
                         platform::checkCancellation(stop);
                         return i;
                     },
                     [](std::size_t) {}),
                 std::runtime_error);
    // Tasks 0 to 3 and at most one later task per worker ran; only tasks before the error were collected.
    EXPECT_LE(started.load(), 6);
    for (const std::size_t task : collected) EXPECT_LT(task, 3U);
}

}  // namespace
}  // namespace ombrisonic::detail
