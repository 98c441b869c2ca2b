/*
 * Drives MemoryPressureWatch with a hand-fired source and checks where and when its handler runs.
 * A watcher thread blocks in the source's waitForEvent and passes work for each event to an
 * executor, which brings it to the main thread. The tests swap that executor: a test main thread,
 * a queue that holds the work back, and the Qt event loop. The last two tests use files instead,
 * to cover start with and without a usable kernel trigger.
 */
#include "talvero/MemoryPressureWatch.h"

#include "EventLoop.h"

#include "MainThread.h"
#include "TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using talvero::MemoryPressureWatch;

// Events the test fires by hand.
class ManualPressureSource final : public talvero::MemoryPressureSource {
public:
    void fire() {
        std::lock_guard lock(mutex_);
        // A count rather than a flag: three quick calls before the watcher wakes still give three
        // events.
        ++pending_;
        changed_.notify_all();
    }
    void end() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    // Blocks the watcher thread. The end is tested before the count, so events still pending when
    // the source ends are never delivered.
    bool waitForEvent() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_ || pending_ > 0; });
        if (ended_) return false;
        --pending_;
        ++taken_;
        // The same condition variable serves awaitTaken, so taking an event has to wake the test
        // as well.
        changed_.notify_all();
        return true;
    }
    // The end is permanent: every later waitForEvent returns false at once, which lets the watcher
    // thread finish.
    void interrupt() override { end(); }
    // Waits until the watcher has taken `count` events in all.
    void awaitTaken(int count) {
        // Returning means the event left the source, not that its handler has run.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return taken_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int pending_ = 0;
    int taken_ = 0;
    bool ended_ = false;
};

TEST(MemoryPressureWatchTest, EachEventRunsTheHandlerOnTheMainThread) {
    tvtest::MainThread main;
    const auto mainId = main.call([] { return std::this_thread::get_id(); });
    auto owned = std::make_unique<ManualPressureSource>();
    // The watch takes ownership below, so this pointer is valid only while the watch lives.
    auto* source = owned.get();
    int handled = 0;
    bool everyOnMain = true;
    auto watch = main.call([&] {
        return std::make_unique<MemoryPressureWatch>(
            std::move(owned),
            [&] {
                ++handled;
                everyOnMain = everyOnMain && std::this_thread::get_id() == mainId;
            },
            main.executor());
    });
    for (int i = 0; i < 3; ++i) source->fire();
    ASSERT_TRUE(main.waitUntil([&] { return handled == 3; }));
    EXPECT_TRUE(everyOnMain);
    main.call([&] { watch.reset(); });  // stops the watcher thread
}

TEST(MemoryPressureWatchTest, EventsArrivingAfterTheWatchEndsAreDropped) {
    tvtest::MainThread main;
    auto owned = std::make_unique<ManualPressureSource>();
    auto* source = owned.get();
    int handled = 0;
    std::mutex queueMutex;
    std::vector<std::function<void()>> held;  // hand-offs kept back until the watch is gone
    auto watch = std::make_unique<MemoryPressureWatch>(std::move(owned), [&] { ++handled; },
                                                       [&](std::function<void()> work) {
                                                           std::lock_guard lock(queueMutex);
                                                           held.push_back(std::move(work));
                                                       });
    source->fire();
    source->awaitTaken(1);
    // The event was taken but its work sits in the queue, so the watch dies with one hand-off
    // outstanding.
    main.call([&] { watch.reset(); });
    std::lock_guard lock(queueMutex);
    ASSERT_EQ(held.size(), 1U);
    // Running the late hand-off must neither touch the destroyed watch nor call its handler.
    main.call([&] { held.front()(); });
    EXPECT_EQ(handled, 0);
}

TEST(MemoryPressureWatchTest, TheQtHandOffRunsOnTheApplicationsThread) {
    coretest::application();  // the run's one application: a second would replace it for good
    auto owned = std::make_unique<ManualPressureSource>();
    auto* source = owned.get();
    int handled = 0;
    bool onThisThread = false;
    const auto thisThread = std::this_thread::get_id();
    // Declared after the variables its handler captures, so it is destroyed before them.
    MemoryPressureWatch watch(std::move(owned),
                              [&] {
                                  ++handled;
                                  onThisThread = std::this_thread::get_id() == thisThread;
                              },
                              MemoryPressureWatch::qtMainThread());
    source->fire();
    source->fire();
    source->awaitTaken(2);
    EXPECT_EQ(handled, 0);  // nothing runs outside the event loop
    while (handled < 2) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(handled, 2);
    EXPECT_TRUE(onThisThread);
}

TEST(MemoryPressureWatchTest, NoTriggerMeansNoWatch) {
    tvtest::ScratchDir scratch;
    std::ofstream(scratch / "memory") << "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n";
    const auto never = [](std::function<void()>) { ADD_FAILURE() << "nothing may be delivered"; };
    // A file that does not exist, an ordinary file with pressure-like text, and a proc file that
    // is no pressure file: none may yield a trigger.
    for (const auto& file : {scratch / "missing", scratch / "memory", std::filesystem::path("/proc/self/status")}) {
        EXPECT_EQ(talvero::openMemoryPressureTrigger(file), nullptr) << file;
        EXPECT_EQ(MemoryPressureWatch::start([] {}, never, file), nullptr) << file;
    }
}

TEST(MemoryPressureWatchTest, TheSystemTriggerArmsAndStopsWhereTheKernelOffersIt) {
    // Whether a trigger can be armed depends on the kernel and on permissions, so a null watch
    // skips the test instead of failing it.
    auto watch = MemoryPressureWatch::start([] {}, [](std::function<void()>) {}, "/proc/pressure/memory");
    if (!watch) GTEST_SKIP() << "no unprivileged memory pressure trigger here";
    watch.reset();  // the watcher thread wakes and ends
    SUCCEED();
}

}  // namespace
