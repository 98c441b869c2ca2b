#include "platform/concurrency/Channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using platform::CancellationError;
using platform::Channel;
using platform::ChannelOverflow;

std::vector<int> drain(Channel<int>& channel) {
    std::vector<int> values;
    while (auto value = channel.receive()) {
        values.push_back(*value);
    }
    return values;
}

TEST(Channel, DeliversInOrderThenEndsAfterClose) {
    Channel<int> channel;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(channel.send(i));
    }
    EXPECT_TRUE(channel.close());
    EXPECT_FALSE(channel.close());  // only the first close counts
    EXPECT_FALSE(channel.send(99));

    EXPECT_EQ(drain(channel), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(channel.receive().has_value());  // end-of-stream stays
    EXPECT_FALSE(channel.tryReceive().has_value());
}

TEST(Channel, ErrorComesAfterBufferedValuesAndStays) {
    Channel<std::string> channel;
    channel.send("a");
    channel.send("b");
    channel.close(std::make_exception_ptr(std::runtime_error("disk full")));
    EXPECT_FALSE(channel.send("c"));

    EXPECT_EQ(channel.receive(), "a");
    EXPECT_EQ(channel.tryReceive(), "b");
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            channel.receive();
            FAIL() << "expected the closing error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "disk full");
        }
    }
    EXPECT_THROW(channel.tryReceive(), std::runtime_error);
}

TEST(Channel, LaterCloseDoesNotReplaceTheFirstEnding) {
    Channel<int> channel;
    channel.close();
    EXPECT_FALSE(channel.close(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_FALSE(channel.receive().has_value());
}

TEST(Channel, TryReceiveTellsEmptyFromEnded) {
    Channel<int> channel;
    EXPECT_FALSE(channel.tryReceive().has_value());
    EXPECT_FALSE(channel.closed());
    channel.send(7);
    EXPECT_EQ(channel.tryReceive(), 7);
    channel.close();
    EXPECT_FALSE(channel.tryReceive().has_value());
    EXPECT_TRUE(channel.closed());
}

TEST(Channel, MoveOnlyValues) {
    Channel<std::unique_ptr<int>> channel;
    channel.send(std::make_unique<int>(3));
    auto value = channel.receive();
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(**value, 3);
}

struct OverflowCase {
    ChannelOverflow overflow;
    std::vector<int> expected;
};

class ChannelOverflowTest : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(ChannelOverflowTest, FullChannelFollowsItsPolicy) {
    Channel<int> channel(2, GetParam().overflow);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(channel.send(i));
    }
    EXPECT_EQ(channel.size(), 2u);
    channel.close();
    EXPECT_EQ(drain(channel), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Policies, ChannelOverflowTest,
                         ::testing::Values(OverflowCase{ChannelOverflow::dropOldest, {3, 4}},
                                           OverflowCase{ChannelOverflow::dropNewest, {1, 2}}),
                         [](const ::testing::TestParamInfo<OverflowCase>& param) {
                             return param.param.overflow == ChannelOverflow::dropOldest ? "dropOldest"
                                                                                       : "dropNewest";
                         });

TEST(Channel, ZeroCapacityIsRefused) {
    EXPECT_THROW(Channel<int>(0), std::invalid_argument);
}

TEST(Channel, BlockingChannelNeverHoldsMoreThanItsCapacity) {
    constexpr int count = 2000;
    Channel<int> channel(3);
    std::jthread producer([&] {
        for (int i = 0; i < count; ++i) {
            channel.send(i);
        }
        channel.close();
    });
    std::vector<int> received;
    while (auto value = channel.receive()) {
        EXPECT_LE(channel.size(), 3u);
        received.push_back(*value);
    }
    ASSERT_EQ(received.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(received[static_cast<std::size_t>(i)], i);
    }
}

TEST(Channel, CloseReleasesABlockedSender) {
    Channel<int> channel(1);
    ASSERT_TRUE(channel.send(1));
    std::atomic<int> result{-1};
    std::jthread sender([&] { result = channel.send(2) ? 1 : 0; });
    channel.close();
    sender.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(drain(channel), (std::vector<int>{1}));
}

TEST(Channel, StopCancelsABlockedSender) {
    Channel<int> channel(1);
    ASSERT_TRUE(channel.send(1));
    std::stop_source stop;
    std::atomic<bool> cancelled{false};
    std::jthread sender([&] {
        try {
            channel.send(2, stop.get_token());
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    stop.request_stop();
    sender.join();
    EXPECT_TRUE(cancelled.load());
    EXPECT_EQ(channel.size(), 1u);
}

TEST(Channel, StopWakesABlockedReceiver) {
    Channel<int> channel;
    std::stop_source stop;
    std::atomic<bool> cancelled{false};
    std::jthread receiver([&] {
        try {
            channel.receive(stop.get_token());
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    stop.request_stop();
    receiver.join();
    EXPECT_TRUE(cancelled.load());
    EXPECT_FALSE(channel.closed());  // cancelling a receiver does not end the stream
}

TEST(Channel, StoppedReceiverStopsEvenWithValuesBuffered) {
    Channel<int> channel;
    channel.send(1);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(channel.receive(stop.get_token()), CancellationError);
    EXPECT_EQ(channel.size(), 1u);
}

TEST(Channel, CloseWakesEveryBlockedReceiver) {
    Channel<int> channel;
    std::atomic<int> ended{0};
    std::vector<std::jthread> receivers;
    for (int i = 0; i < 4; ++i) {
        receivers.emplace_back([&] {
            if (!channel.receive().has_value()) {
                ++ended;
            }
        });
    }
    channel.close();
    receivers.clear();
    EXPECT_EQ(ended.load(), 4);
}

TEST(Channel, ManyProducersAndConsumersLoseNothingAndKeepEachProducersOrder) {
    constexpr int producers = 4;
    constexpr int consumers = 3;
    constexpr int perProducer = 500;
    Channel<std::pair<int, int>> channel(8);

    std::vector<std::vector<std::pair<int, int>>> got(consumers);
    {
        std::vector<std::jthread> consumerThreads;
        for (int c = 0; c < consumers; ++c) {
            consumerThreads.emplace_back([&, c] {
                while (auto value = channel.receive()) {
                    got[static_cast<std::size_t>(c)].push_back(*value);
                }
            });
        }
        {
            std::vector<std::jthread> producerThreads;
            for (int p = 0; p < producers; ++p) {
                producerThreads.emplace_back([&, p] {
                    for (int i = 0; i < perProducer; ++i) {
                        ASSERT_TRUE(channel.send({p, i}));
                    }
                });
            }
        }
        channel.close();
    }

    std::vector<std::vector<int>> seen(producers, std::vector<int>(perProducer, 0));
    for (const auto& values : got) {
        std::vector<int> last(producers, -1);
        for (const auto& [p, i] : values) {
            EXPECT_GT(i, last[static_cast<std::size_t>(p)]) << "producer " << p << " out of order";
            last[static_cast<std::size_t>(p)] = i;
            ++seen[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)];
        }
    }
    for (const auto& counts : seen) {
        EXPECT_TRUE(std::all_of(counts.begin(), counts.end(), [](int n) { return n == 1; }))
            << "a value was lost or delivered twice";
    }
}

}  // namespace
