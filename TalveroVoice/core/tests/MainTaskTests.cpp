// Tasks bound to the main thread on a real event loop with manual timers:
// where they resume, what cancellation ends, an owner that goes away, and
// the end of the loop, which destroys the tasks it leaves waiting.
#include "talvero/MainTask.h"

#include "EventLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace main_task_tests {

using namespace std::chrono_literals;
using talvero::MainContext;
using talvero::MainTask;
using talvero::ManualTimerScheduler;

class MainTaskTest : public ::testing::Test {
protected:
    MainTaskTest() { coretest::application(); }

    std::shared_ptr<ManualTimerScheduler> timers_ = std::make_shared<ManualTimerScheduler>();
    MainContext context_{MainContext::qtExecutor(), timers_};
};

MainTask workThenRecord(MainContext& context, std::thread::id* workThread, std::thread::id* resumedOn, int* result) {
    std::function<int()> job = [workThread] {
        *workThread = std::this_thread::get_id();
        return 42;
    };
    *result = co_await context.work(std::move(job));
    *resumedOn = std::this_thread::get_id();
}

TEST_F(MainTaskTest, WorkRunsOnAWorkerAndTheTaskResumesOnTheMainThread) {
    std::thread::id workThread, resumedOn;
    int result = 0;
    MainTask task = workThenRecord(context_, &workThread, &resumedOn, &result);
    EXPECT_FALSE(task.isDone());  // suspended until the main loop turns
    ASSERT_TRUE(coretest::pumpUntil([&] { return task.isDone(); }));
    EXPECT_EQ(result, 42);
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
    EXPECT_FALSE(task.error());
}

MainTask failingWork(MainContext& context, std::string* caught) {
    try {
        std::function<int()> job = []() -> int { throw std::runtime_error("engine failed"); };
        co_await context.work(std::move(job));
    } catch (const std::runtime_error& error) {
        *caught = error.what();
    }
}

TEST_F(MainTaskTest, AnExceptionOfTheWorkIsRethrownInTheTask) {
    std::string caught;
    MainTask task = failingWork(context_, &caught);
    ASSERT_TRUE(coretest::pumpUntil([&] { return task.isDone(); }));
    EXPECT_EQ(caught, "engine failed");
}

MainTask sleeper(MainContext& context, std::vector<bool>* results) {
    // (Results go through locals: GCC 12 mishandles a co_await inside a call's arguments.)
    const bool first = co_await context.sleep(1000ms);
    results->push_back(first);
    const bool second = co_await context.sleep(1000ms);  // cancelled while it waits
    results->push_back(second);
    const bool third = co_await context.sleep(1000ms);  // cancelled before: no wait at all
    if (third) results->push_back(true);
}

TEST_F(MainTaskTest, SleepsOnTheTimersAndACancelEndsTheSleepEarly) {
    std::vector<bool> results;
    MainTask task = sleeper(context_, &results);
    timers_->advance(999ms);
    EXPECT_TRUE(results.empty());
    timers_->advance(1ms);
    ASSERT_EQ(results, std::vector<bool>{true});

    task.cancel();
    EXPECT_TRUE(task.isCancelled());
    EXPECT_EQ(timers_->activeCount(), 0u);  // the timer is gone
    ASSERT_TRUE(coretest::pumpUntil([&] { return task.isDone(); }));
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
}

MainTask workWhileCancelled(MainContext& context, std::shared_future<void> release, bool* workFinished,
                            bool* cancelledAfter) {
    std::function<void()> job = [release, workFinished] {
        release.wait();
        *workFinished = true;
    };
    co_await context.work(std::move(job));
    *cancelledAfter = co_await MainTask::isCancelledNow();
}

TEST_F(MainTaskTest, CancelDuringWorkLetsTheWorkFinishAndTheTaskSeesIt) {
    std::promise<void> gate;
    bool workFinished = false, cancelledAfter = false;
    MainTask task = workWhileCancelled(context_, gate.get_future().share(), &workFinished, &cancelledAfter);
    task.cancel();
    coretest::pump();
    EXPECT_FALSE(task.isDone());  // still waiting for the worker
    gate.set_value();
    ASSERT_TRUE(coretest::pumpUntil([&] { return task.isDone(); }));
    EXPECT_TRUE(workFinished);
    EXPECT_TRUE(cancelledAfter);
}

struct Owner {
    int ticks = 0;
};

MainTask ticker(std::weak_ptr<Owner> weak, MainContext& context, bool* sawOwnerGone) {
    while (co_await context.sleep(250ms)) {
        auto owner = weak.lock();
        if (!owner) {
            *sawOwnerGone = true;
            co_return;
        }
        ++owner->ticks;
    }
}

TEST_F(MainTaskTest, ATaskHoldingItsOwnerWeaklyEndsOnceTheOwnerIsGone) {
    auto owner = std::make_shared<Owner>();
    bool sawOwnerGone = false;
    MainTask task = ticker(owner, context_, &sawOwnerGone);
    timers_->advance(750ms);
    EXPECT_EQ(owner->ticks, 3);
    owner.reset();  // nothing keeps it alive
    timers_->advance(250ms);
    EXPECT_TRUE(task.isDone());
    EXPECT_TRUE(sawOwnerGone);
}

MainTask child(MainContext& context, std::vector<std::string>* log) {
    log->push_back("child starts");
    co_await context.sleep(100ms);
    log->push_back("child ends");
}

MainTask parent(MainContext& context, std::vector<std::string>* log) {
    co_await child(context, log);
    log->push_back("parent resumes");
    co_await child(context, log);  // and again: awaiting a task that is running
    log->push_back("parent ends");
}

TEST_F(MainTaskTest, AwaitingATaskResumesWhenItEnds) {
    std::vector<std::string> log;
    MainTask task = parent(context_, &log);
    timers_->advance(100ms);
    timers_->advance(100ms);
    EXPECT_TRUE(task.isDone());
    EXPECT_EQ(log, (std::vector<std::string>{"child starts", "child ends", "parent resumes", "child starts",
                                             "child ends", "parent ends"}));
}

MainTask throws() {
    throw std::logic_error("bug");
    co_return;
}

TEST_F(MainTaskTest, AnExceptionLeavingTheBodyEndsTheTaskAndIsKept) {
    MainTask task = throws();
    EXPECT_TRUE(task.isDone());
    EXPECT_TRUE(task.error());
    MainTask empty;
    EXPECT_TRUE(empty.isDone());
    empty.cancel();  // harmless
    EXPECT_FALSE(empty.isCancelled());
}

MainTask twoHops(MainContext& context, std::shared_future<void> release, std::vector<std::string>* log) {
    std::function<void()> first = [release] { release.wait(); };
    co_await context.work(std::move(first));
    log->push_back("first hop back");
    std::function<void()> second = [] {};
    co_await context.work(std::move(second));
    log->push_back("second hop back");
}

TEST_F(MainTaskTest, DrainAndJoinRunsEveryHopThenDropsLaterWork) {
    std::promise<void> release;
    std::vector<std::string> log;
    MainTask task = twoHops(context_, release.get_future().share(), &log);
    std::thread releaser([&] {
        std::this_thread::sleep_for(20ms);  // the drain waits for a running worker
        release.set_value();
    });
    int pumps = 0;
    EXPECT_TRUE(context_.drainAndJoin([&] {
        ++pumps;
        coretest::pump();
    }));
    releaser.join();
    EXPECT_TRUE(task.isDone());
    EXPECT_EQ(log, (std::vector<std::string>{"first hop back", "second hop back"}));
    EXPECT_GE(pumps, 2);

    // Joined: work handed over later never runs, and nothing waits any more.
    std::atomic<bool> ran{false};
    context_.runOnWorker([&] { ran = true; });
    EXPECT_TRUE(context_.drainAndJoin([] { coretest::pump(); }));
    EXPECT_FALSE(ran.load());
}

// The application's end: the loop is over (nothing posted runs), a job is
// still on a worker and another waits behind it. Joining waits for both,
// and a job handed over while or after it joins never runs.
TEST_F(MainTaskTest, JoinWorkersWaitsForTheJobsUnderWayThenTakesNoMore) {
    MainContext ending([](std::function<void()>) {}, timers_, 1);  // the event loop has ended
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> finished{0};
    std::atomic<bool> late{false};
    ending.runOnWorker([&, released] {
        released.wait();
        // Handed over by a job while the join waits: dropped.
        ending.runOnWorker([&] { late = true; });
        ++finished;
    });
    ending.runOnWorker([&] { ++finished; });
    std::thread releaser([&] {
        std::this_thread::sleep_for(20ms);  // the join must wait for it, however long it takes
        release.set_value();
    });
    ending.joinWorkers();
    EXPECT_EQ(finished.load(), 2);
    releaser.join();
    ending.runOnWorker([&] { late = true; });
    EXPECT_FALSE(late.load());
}

// A quit the user waits on: a job that will not end soon (a model being
// loaded) is not waited for, no job is taken meanwhile, and once it has
// ended the context ends as it would have.
TEST_F(MainTaskTest, EndWithinGivesUpOnAJobStillRunningAndTakesNoMore) {
    MainContext ending([](std::function<void()>) {}, timers_, 1);  // the event loop has ended
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> late{false};
    ending.runOnWorker([released] { released.wait(); });
    EXPECT_FALSE(ending.endWithin(10ms));
    ending.runOnWorker([&] { late = true; });
    release.set_value();
    EXPECT_TRUE(ending.endWithin(std::chrono::minutes(1)));
    EXPECT_FALSE(late.load());
}

TEST_F(MainTaskTest, DrainAndJoinGivesUpWhenThePostedWorkIsNeverRun) {
    MainContext unpumped([](std::function<void()>) {}, timers_);  // an executor that drops everything
    unpumped.post([] {});
    EXPECT_FALSE(unpumped.drainAndJoin([] {}, 50ms));
}

// ---- The end of the loop: tasks left waiting are destroyed ------------------

// A task's local that says when it goes, and on which thread.
struct Local {
    std::vector<std::string>* log;
    std::string name;
    std::thread::id* goneOn = nullptr;
    Local(std::vector<std::string>* into, std::string called, std::thread::id* thread = nullptr)
        : log(into), name(std::move(called)), goneOn(thread) {}
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;
    ~Local() {
        log->push_back(name + " destroyed");
        if (goneOn) *goneOn = std::this_thread::get_id();
    }
};

MainTask sleepingChild(MainContext& context, std::vector<std::string>* log) {
    const Local local(log, "child");
    co_await context.sleep(1000ms);
    log->push_back("child woke");
}

MainTask awaitingParent(MainContext& context, std::vector<std::string>* log) {
    const Local local(log, "parent");
    MainTask child = sleepingChild(context, log);
    co_await child;
    log->push_back("parent resumed");
}

TEST_F(MainTaskTest, ATaskWhoseTimerIsDroppedIsDestroyedWithItsLocalsAndTheTaskAwaitingIt) {
    std::vector<std::string> log;
    MainTask parent = awaitingParent(context_, &log);
    EXPECT_EQ(timers_->cancelAll(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"child destroyed", "parent destroyed"}));
    EXPECT_TRUE(parent.isDone());
    parent.cancel();  // nothing left to wake
    timers_->advance(5000ms);
    coretest::pump();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(MainTaskTest, DroppingTheHandleNeitherCancelsNorDestroysTheTask) {
    std::vector<std::string> log;
    awaitingParent(context_, &log);  // the handle goes at once
    EXPECT_TRUE(log.empty());
    timers_->advance(1000ms);
    EXPECT_EQ(log, (std::vector<std::string>{"child woke", "child destroyed", "parent resumed", "parent destroyed"}));
}

MainTask waitForTurn(MainContext& context, std::vector<std::string>* log) {
    const Local local(log, "next turn");
    co_await context.nextTurn();
    log->push_back("next turn resumed");
}

MainTask sleepFor(MainContext& context, std::vector<std::string>* log, std::string name) {
    const Local local(log, name);
    co_await context.sleep(1000ms);
    log->push_back(name + " resumed");
}

// The loop is over: what reaches the main thread's executor never runs.
struct EndedLoop {
    std::vector<std::function<void()>> calls;
    talvero::MainExecutor executor() {
        return [this](std::function<void()> call) { calls.push_back(std::move(call)); };
    }
};

TEST_F(MainTaskTest, EndDestroysTheTasksWaitingOnAPostOrATimer) {
    EndedLoop loop;
    MainContext ending(loop.executor(), timers_);
    std::vector<std::string> log;
    MainTask onPost = waitForTurn(ending, &log);
    MainTask cancelled = sleepFor(ending, &log, "cancelled sleep");
    cancelled.cancel();  // its resumption moves from the timer to a post
    MainTask sleeping = sleepFor(ending, &log, "sleep");
    ASSERT_TRUE(log.empty());

    ending.end();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"cancelled sleep destroyed", "next turn destroyed", "sleep destroyed"}));
    EXPECT_TRUE(onPost.isDone() && cancelled.isDone() && sleeping.isDone());
    EXPECT_EQ(timers_->activeCount(), 0u);
    // The loop's calls, were they ever run, find nothing to resume.
    for (auto& call : loop.calls) call();
    EXPECT_EQ(log.size(), 3u);
}

MainTask workThenLog(MainContext& context, std::vector<std::string>* log, std::thread::id* goneOn,
                     std::atomic<bool>* worked) {
    const Local local(log, "work", goneOn);
    std::function<void()> job = [worked] { *worked = true; };
    co_await context.work(std::move(job));
    log->push_back("work resumed");
}

TEST_F(MainTaskTest, EndDestroysATaskWhoseWorkIsDoneOnTheMainThreadAndALaterOneAtOnce) {
    EndedLoop loop;
    MainContext ending(loop.executor(), timers_);
    std::vector<std::string> log;
    std::thread::id goneOn;
    std::atomic<bool> worked{false};
    MainTask task = workThenLog(ending, &log, &goneOn, &worked);
    ending.end();  // joins the worker, whose post waits in the context
    EXPECT_TRUE(worked.load());
    EXPECT_EQ(log, std::vector<std::string>{"work destroyed"});
    EXPECT_EQ(goneOn, std::this_thread::get_id());
    EXPECT_TRUE(task.isDone());

    // Work asked for after the end is refused: the task goes there and then.
    std::atomic<bool> lateWorked{false};
    MainTask late = workThenLog(ending, &log, &goneOn, &lateWorked);
    EXPECT_TRUE(late.isDone());
    EXPECT_EQ(log, (std::vector<std::string>{"work destroyed", "work destroyed"}));
    EXPECT_FALSE(lateWorked.load());
    for (auto& call : loop.calls) call();
    EXPECT_EQ(log.size(), 2u);
}

// A local that, as it goes, posts and starts a timer, each holding a local of its own.
struct Echo {
    MainContext* context;
    std::shared_ptr<ManualTimerScheduler> timers;
    std::vector<std::string>* log;
    Echo(MainContext* into, std::shared_ptr<ManualTimerScheduler> scheduler, std::vector<std::string>* record)
        : context(into), timers(std::move(scheduler)), log(record) {}
    Echo(const Echo&) = delete;
    Echo& operator=(const Echo&) = delete;
    ~Echo() {
        auto posted = std::make_shared<Local>(log, "posted");
        context->post([posted, log = log] { log->push_back("post ran"); });
        auto scheduled = std::make_shared<Local>(log, "scheduled");
        timers->after(10ms, [scheduled, log = log] { log->push_back("timer ran"); });
    }
};

MainTask sleepWithEcho(MainContext& context, std::shared_ptr<ManualTimerScheduler> timers,
                       std::vector<std::string>* log) {
    const Echo echo(&context, std::move(timers), log);
    co_await context.sleep(1000ms);
}

TEST_F(MainTaskTest, WhatADestroyedTaskPostsOrSchedulesAsItGoesIsDroppedToo) {
    EndedLoop loop;
    MainContext ending(loop.executor(), timers_);
    std::vector<std::string> log;
    MainTask task = sleepWithEcho(ending, timers_, &log);
    ending.end();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"posted destroyed", "scheduled destroyed"}));
    EXPECT_EQ(timers_->activeCount(), 0u);
    for (auto& call : loop.calls) call();
    timers_->advance(1000ms);
    EXPECT_EQ(log.size(), 2u);
}

}  // namespace main_task_tests
