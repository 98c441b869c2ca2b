#include "platform/concurrency/ThreadPool.h"

#include "Counter.h"

#include <gtest/gtest.h>

#include <latch>
#include <stdexcept>
#include <string>

namespace {

using platform::ThreadPool;

TEST(ThreadPool, FuturesCarryResultsAndErrors) {
    ThreadPool pool(2);
    auto value = pool.submit([] { return std::string("done"); });
    auto failure = pool.submit([]() -> int { throw std::runtime_error("bad job"); });
    EXPECT_EQ(value.get(), "done");
    EXPECT_THROW(failure.get(), std::runtime_error);
}

TEST(ThreadPool, DestructionRunsEveryQueuedJob) {
    concurrencytest::Counter ran;
    std::latch release(1);
    {
        ThreadPool pool(1);
        pool.submit([&] { release.wait(); });
        for (int i = 0; i < 10; ++i) {
            pool.submit([&] { ran.increment(); });
        }
        release.count_down();
    }
    EXPECT_EQ(ran.value(), 10);
}

TEST(ThreadPool, SizeIsFixed) {
    EXPECT_EQ(ThreadPool(3).size(), 3u);
    const auto size = ThreadPool::defaultSize();
    EXPECT_GE(size, 2u);
    EXPECT_LE(size, 4u);
    EXPECT_THROW(ThreadPool(0), std::invalid_argument);
}

}  // namespace
