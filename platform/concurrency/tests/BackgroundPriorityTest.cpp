#include "platform/concurrency/BackgroundPriority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace background_priority_tests {

using platform::concurrency::threadNiceValue;
using platform::concurrency::useBackgroundPriority;

// Only the calling thread yields: the thread that started it keeps its
// priority, and asking again never raises a thread back.
TEST(BackgroundPriorityTest, OnlyTheCallingThreadIsLoweredAndStaysLowered) {
    const int before = threadNiceValue();
    int inside = -100, again = -100;
    std::thread worker([&] {
        useBackgroundPriority();
        inside = threadNiceValue();
        useBackgroundPriority();
        again = threadNiceValue();
    });
    worker.join();
    EXPECT_EQ(inside, std::max(before, 10));
    EXPECT_EQ(again, inside);
    EXPECT_EQ(threadNiceValue(), before);
}

}  // namespace background_priority_tests
