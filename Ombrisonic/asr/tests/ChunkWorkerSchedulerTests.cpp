// The worker pool of the long-audio pipeline: which worker takes which task,
// the order results are collected in, and how the first error or a stop of the
// caller ends everything.

#include "ChunkWorkerScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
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

}  // namespace
}  // namespace ombrisonic::detail
