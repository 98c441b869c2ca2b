/*
 * Tests a stream that collects written samples in a bounded buffer and cuts them into chunks of a
 * fixed duration, which may overlap. Chunks reach a bound callback during a write, or a reader
 * that asks for them, and carry the time of their first sample. The startup strategy decides how
 * the first chunks look, the chunking strategy decides what is skipped when audio piles up, and an
 * optional end time on a write places its block on the timeline. Written samples mostly carry
 * their own position, so a lost, repeated or moved sample shows in a plain comparison.
 */
#include "ombrisonic/foundation/AudioStream.h"

#include "ombrisonic/foundation/AudioConverterError.h"

#include <platform/audio/AudioPCMBuffer.h>
#include <platform/concurrency/ThreadPool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using ombrisonic::AudioStream;
using ombrisonic::AudioStreamError;
using Chunking = ombrisonic::AudioStreamChunkingStrategy;
using Startup = ombrisonic::AudioStreamStartupStrategy;

// Not zero, so a chunk time that ignored the stream's start time would show.
constexpr double kStart = 10.0;

// Samples whose value is their index in the stream plus one, so 0 means inserted silence.
std::vector<float> counting(int from, int count) {
    std::vector<float> out(static_cast<std::size_t>(count));
    // counting(3999, 1) gives {4000}. The largest value used in these tests is 140,000, which a
    // float still holds exactly, so chunks can be compared with ==.
    for (int i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = static_cast<float>(from + i + 1);
    return out;
}

std::vector<float> concat(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

struct Delivered {
    std::vector<float> chunk;
    // Stream time of the chunk's first sample, in seconds.
    double start;
};

// Collects what the bound callback receives.
struct Collector {
    std::vector<Delivered> chunks;
    void bindTo(AudioStream& stream) {
        // The callback keeps a pointer to this collector, which must therefore stay alive and in
        // place while the stream is written to. It runs inside write, so tests can look at chunks
        // as soon as write returns.
        stream.bind([this](std::vector<float> chunk, double start) { chunks.push_back({std::move(chunk), start}); });
    }
};

TEST(AudioStreamCreate, DerivedSizes) {
    // No skip is given, so it equals the chunk duration and successive chunks do not overlap.
    AudioStream whole(16000, 1.0, std::nullopt, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk);
    EXPECT_EQ(whole.chunkSize(), 16000);
    EXPECT_EQ(whole.skipSize(), 16000);
    EXPECT_EQ(whole.chunkSkip(), 1.0);
    EXPECT_EQ(whole.chunkOverlap(), 0.0);
    EXPECT_EQ(whole.overlapSize(), 0);
    EXPECT_EQ(whole.sampleRate(), 16000.0);
    EXPECT_EQ(whole.chunkingStrategy(), Chunking::useFixedSkip);

    // A skip of 0.25 s is 4000 samples and leaves 1.0 - 0.25 = 0.75 s, or 12,000 samples, shared
    // by neighbouring chunks.
    AudioStream overlapping(16000, 1.0, 0.25, 0.0, Chunking::useMostRecent, Startup::startSilent);
    EXPECT_EQ(overlapping.skipSize(), 4000);
    EXPECT_EQ(overlapping.chunkOverlap(), 0.75);
    EXPECT_EQ(overlapping.overlapSize(), 12000);
    EXPECT_EQ(overlapping.chunkingStrategy(), Chunking::useMostRecent);

    // Halves round away from zero: 0.5 sample -> 1.
    AudioStream tiny(1.0, 1.5, 0.5, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk);
    // 1.5 samples round up to 2.
    EXPECT_EQ(tiny.chunkSize(), 2);
    EXPECT_EQ(tiny.skipSize(), 1);
}

// Where several arguments are broken, the first check to fail picks the code: the duration, then
// the skip, then the buffer. The case with a zero duration, a skip of 5 and no buffer space
// therefore reports the duration.
TEST(AudioStreamCreate, ReportsBrokenSizesInOrder) {
    struct Case {
        const char* name;
        double rate, duration;
        std::optional<double> skip, capacity;
        AudioStreamError::Code code;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A skip of 1e-5 s is 0.16 samples and rounds to 0, which would mean no progress from chunk to
    // chunk. A buffer of 0.5 s holds 8000 samples, too few for one chunk of 16,000.
    const Case cases[] = {
        {"skip above duration", 16000, 1.0, 1.5, std::nullopt, AudioStreamError::Code::invalidChunkSkip},
        {"skip rounds to 0", 16000, 1.0, 1e-5, std::nullopt, AudioStreamError::Code::invalidChunkSkip},
        {"negative skip", 16000, 1.0, -0.25, std::nullopt, AudioStreamError::Code::invalidChunkSkip},
        {"zero duration", 16000, 0.0, std::nullopt, std::nullopt, AudioStreamError::Code::invalidChunkDuration},
        {"zero duration, bad skip", 16000, 0.0, 5.0, 0.0, AudioStreamError::Code::invalidChunkDuration},
        {"zero rate", 0, 1.0, std::nullopt, std::nullopt, AudioStreamError::Code::invalidChunkDuration},
        {"nan duration", 16000, nan, 0.5, std::nullopt, AudioStreamError::Code::invalidChunkDuration},
        {"nan skip", 16000, 1.0, nan, std::nullopt, AudioStreamError::Code::invalidChunkSkip},
        {"small buffer", 16000, 1.0, std::nullopt, 0.5, AudioStreamError::Code::bufferTooSmall},
        {"bad skip before small buffer", 16000, 1.0, 2.0, 0.5, AudioStreamError::Code::invalidChunkSkip},
    };
    for (const Case& c : cases) {
        try {
            AudioStream stream(c.rate, c.duration, c.skip, 0.0, Chunking::useFixedSkip, Startup::startSilent,
                               c.capacity);
            ADD_FAILURE() << c.name << ": created";
        } catch (const AudioStreamError& error) {
            EXPECT_EQ(error.code(), c.code) << c.name;
        }
    }
    // Both values are negative, so their product is a plausible 16,000 samples; looking at the
    // chunk size alone would not catch this.
    EXPECT_THROW(AudioStream(-16000, -1.0, std::nullopt, 0.0, Chunking::useFixedSkip, Startup::startSilent),
                 std::invalid_argument);
    EXPECT_THROW(AudioStream(16000, 1.0, std::nullopt, nan, Chunking::useFixedSkip, Startup::startSilent),
                 std::invalid_argument);
    EXPECT_THROW(AudioStream(16000, 1.0, std::nullopt, 0.0, Chunking::useFixedSkip, Startup::startSilent,
                             std::numeric_limits<double>::infinity()),
                 std::invalid_argument);
    EXPECT_STREQ(AudioStreamError(AudioStreamError::Code::bufferTooSmall).what(), "bufferTooSmall");
}

TEST(AudioStreamStartup, SilentStartBeginsWithOverlapOfZeros) {
    // The buffer begins with the 12,000 samples of overlap as zeros, so 4000 real samples are
    // enough for the first chunk.
    AudioStream stream(16000, 1.0, 0.25, kStart, Chunking::useFixedSkip, Startup::startSilent);
    Collector got;
    got.bindTo(stream);
    stream.write(counting(0, 3999));
    EXPECT_TRUE(got.chunks.empty());
    EXPECT_FALSE(stream.hasNewChunk());
    // The 4000th sample completes the chunk. It begins 0.75 s before the stream start because of
    // the zeros in front.
    stream.write(counting(3999, 1));
    ASSERT_EQ(got.chunks.size(), 1u);
    EXPECT_DOUBLE_EQ(got.chunks[0].start, kStart - 0.75);
    EXPECT_EQ(got.chunks[0].chunk, concat({std::vector<float>(12000, 0.0f), counting(0, 4000)}));

    // One skip later 4000 zeros have moved out, so 8000 zeros and 8000 samples make up the second
    // chunk.
    stream.write(counting(4000, 4000));
    ASSERT_EQ(got.chunks.size(), 2u);
    EXPECT_DOUBLE_EQ(got.chunks[1].start, kStart - 0.5);
    EXPECT_EQ(got.chunks[1].chunk, concat({std::vector<float>(8000, 0.0f), counting(0, 8000)}));
}

TEST(AudioStreamStartup, RampUpGrowsChunksFromTheStart) {
    AudioStream stream(16000, 1.0, 0.25, kStart, Chunking::useFixedSkip, Startup::rampUpChunkSize);
    Collector got;
    got.bindTo(stream);
    // The first four chunks share one start and grow by a skip at a time until they reach the full
    // 16,000 samples. From then on the window moves: the fifth begins 0.25 s later, at sample
    // 4000.
    for (int block = 0; block < 5; ++block) stream.write(counting(block * 4000, 4000));
    ASSERT_EQ(got.chunks.size(), 5u);
    const std::size_t sizes[] = {4000, 8000, 12000, 16000, 16000};
    const double starts[] = {kStart, kStart, kStart, kStart, kStart + 0.25};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(got.chunks[i].chunk.size(), sizes[i]) << i;
        EXPECT_DOUBLE_EQ(got.chunks[i].start, starts[i]) << i;
    }
    EXPECT_EQ(got.chunks[4].chunk, counting(4000, 16000));
}

TEST(AudioStreamStartup, WaitForFullChunk) {
    AudioStream stream(16000, 1.0, 0.5, kStart, Chunking::useFixedSkip, Startup::waitForFullChunk);
    // One sample short of a full chunk, which this strategy does not hand out early.
    stream.write(counting(0, 15999));
    EXPECT_FALSE(stream.readChunkIfAvailable());
    stream.write(counting(15999, 1));
    const auto first = stream.readChunkIfAvailable();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->chunk, counting(0, 16000));
    EXPECT_DOUBLE_EQ(first->chunkStartTime, kStart);
    EXPECT_FALSE(stream.readChunkIfAvailable());  // 8,000 overlap samples stay
    // Together with the 8000 samples kept as overlap this makes 16,000 again, starting one skip of
    // 0.5 s later.
    stream.write(counting(16000, 8000));
    const auto second = stream.readChunkIfAvailable();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->chunk, counting(8000, 16000));
    EXPECT_DOUBLE_EQ(second->chunkStartTime, kStart + 0.5);
}

TEST(AudioStreamChunking, FixedSkipStepsBySkip) {
    AudioStream stream(16000, 1.0, 0.25, kStart, Chunking::useFixedSkip, Startup::waitForFullChunk, 3.0);
    Collector got;
    got.bindTo(stream);
    // 16,000 + 2 * 4000 samples are just enough for three chunks, and the 3 s buffer takes them
    // without dropping any.
    stream.write(counting(0, 24000));  // one write, three chunks
    ASSERT_EQ(got.chunks.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(got.chunks[i].start, kStart + 0.25 * static_cast<double>(i));
        EXPECT_EQ(got.chunks[i].chunk, counting(static_cast<int>(i) * 4000, 16000));
    }
}

TEST(AudioStreamChunking, MostRecentKeepsTheNewestAudio) {
    AudioStream stream(16000, 1.0, 0.25, kStart, Chunking::useMostRecent, Startup::waitForFullChunk, 2.0);
    // The 2 s buffer keeps samples 8000 to 39,999. The chunk is taken from the end, so it begins
    // at 40,000 - 16,000 = 24,000, which is 1.5 s; the audio before it is skipped.
    stream.write(counting(0, 40000));
    const auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->chunk, counting(24000, 16000));
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, kStart + 1.5);
    EXPECT_FALSE(stream.hasNewChunk());

    // 12,000 samples stay, starting at 1.75 s: 4,000 more complete the next chunk.
    stream.write(counting(40000, 4000));
    const auto next = stream.readChunkIfAvailable();
    ASSERT_TRUE(next);
    EXPECT_DOUBLE_EQ(next->chunkStartTime, kStart + 1.75);
    EXPECT_EQ(next->chunk, counting(28000, 16000));
}

TEST(AudioStreamChunking, FixedSkipOverflowDropsTheOldest) {
    AudioStream stream(16000, 1.0, std::nullopt, kStart, Chunking::useFixedSkip, Startup::waitForFullChunk);
    stream.write(counting(0, 40000));  // capacity 32,000: the first 8,000 go
    // The dropped 8000 samples are half a second, so the first chunk starts at 0.5 s: times follow
    // the audio, not the count of chunks read.
    auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, kStart + 0.5);
    EXPECT_EQ(chunk->chunk, counting(8000, 16000));
    chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, kStart + 1.5);
    EXPECT_EQ(chunk->chunk, counting(24000, 16000));
    EXPECT_FALSE(stream.readChunkIfAvailable());

    // A block longer than the whole buffer keeps its newest samples.
    stream.write(counting(40000, 100000));
    chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->chunk, counting(108000, 16000));
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, kStart + 108000.0 / 16000.0);
}

TEST(AudioStreamTimed, GapIsFilledWithZeros) {
    AudioStream stream(16000, 1.0, std::nullopt, kStart, Chunking::useFixedSkip, Startup::waitForFullChunk);
    // The time passed to a write is the end of its block. The second block lasts 0.25 s and ends
    // at 1.0 s, so it begins at 0.75 s, and the 0.5 s from 0.25 s on become 8000 zeros.
    stream.write(counting(0, 4000));  // ends at 0.25 s
    // This block's end lies 0.5 s beyond the buffered end plus its own 0.25 s.
    stream.write(counting(12000, 4000), kStart + 1.0);
    const auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, kStart);
    EXPECT_EQ(chunk->chunk, concat({counting(0, 4000), std::vector<float>(8000, 0.0f), counting(12000, 4000)}));
}

// A timed block replaces what the buffer holds from the block's start onward. The -1 samples
// differ from both silence and counted values, so any of them left behind is easy to spot.
TEST(AudioStreamTimed, OverlapIsOverwritten) {
    AudioStream stream(16000, 1.0, std::nullopt, kStart, Chunking::useFixedSkip, Startup::waitForFullChunk);
    stream.write(std::vector<float>(8000, -1.0f));             // ends at 0.5 s
    stream.write(counting(2000, 4000), kStart + 0.375);        // covers 0.125 ... 0.375 s
    // Continues at 0.375 s, which is sample 6000, so the old samples from 6000 to 7999 do not
    // survive either. 6000 + 10,000 complete the chunk.
    stream.write(counting(6000, 10000));                       // untimed: follows the timed block
    const auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, kStart);
    EXPECT_EQ(chunk->chunk, concat({std::vector<float>(2000, -1.0f), counting(2000, 14000)}));
}

TEST(AudioStreamTimed, BlockBeforeTheBufferMovesItsStartBack) {
    AudioStream stream(16000, 1.0, std::nullopt, kStart, Chunking::useFixedSkip, Startup::waitForFullChunk);
    // The block lasts 0.25 s and ends at 0.1 s, hence the start of -0.15 s. The buffer is still
    // empty, so its start can move back.
    stream.write(counting(0, 4000), kStart + 0.1);  // starts 0.15 s before the stream start
    stream.write(counting(4000, 12000));
    const auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    // 10.1 has no exact binary form, so the time is compared with a tolerance.
    EXPECT_NEAR(chunk->chunkStartTime, kStart - 0.15, 1e-9);
    EXPECT_EQ(chunk->chunk, counting(0, 16000));
}

TEST(AudioStreamTimed, GapLargerThanTheBufferKeepsTheBlockAndTheNewestSilence) {
    AudioStream stream(16000, 1.0, std::nullopt, kStart, Chunking::useFixedSkip, Startup::waitForFullChunk);
    stream.write(counting(0, 1000));
    // The block covers 99 s to 100 s. The 2 s buffer then spans 98 s to 100 s: one second of
    // silence followed by the block, while the first 1000 samples are gone.
    stream.write(counting(0, 16000), kStart + 100.0);  // 99 s of silence cannot be held
    auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, kStart + 98.0);
    EXPECT_EQ(chunk->chunk, std::vector<float>(16000, 0.0f));
    chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    EXPECT_DOUBLE_EQ(chunk->chunkStartTime, kStart + 99.0);
    EXPECT_EQ(chunk->chunk, counting(0, 16000));
}

TEST(AudioStreamTimed, UnusableTimeWritesNothing) {
    AudioStream stream(16000, 1.0, std::nullopt, kStart, Chunking::useFixedSkip, Startup::waitForFullChunk);
    // 1e300 is finite, but its sample position does not fit into an integer, so it has to be
    // refused like the other two.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
        EXPECT_THROW(stream.write(counting(0, 16000), bad), std::invalid_argument) << bad;
    }
    // The refused blocks were as long as a full chunk, so a chunk would be ready had one of them
    // been stored.
    EXPECT_FALSE(stream.hasNewChunk());
}

TEST(AudioStreamDelivery, EmptyWriteDeliversNothing) {
    AudioStream stream(16000, 1.0, std::nullopt, kStart, Chunking::useFixedSkip, Startup::waitForFullChunk);
    stream.write(counting(0, 16000));  // no callback yet: the chunk waits
    Collector got;
    got.bindTo(stream);
    // Neither binding nor an empty write hands over the waiting chunk.
    stream.write(std::vector<float>{});
    EXPECT_TRUE(got.chunks.empty());
    EXPECT_TRUE(stream.hasNewChunk());
    // One sample completes no new chunk, but a write that has samples also delivers what was
    // already waiting.
    stream.write(counting(16000, 1));
    EXPECT_EQ(got.chunks.size(), 1u);
}

TEST(AudioStreamDelivery, UnbindInsideTheCallbackStopsAfterThatChunk) {
    AudioStream stream(16000, 1.0, 0.25, kStart, Chunking::useFixedSkip, Startup::waitForFullChunk, 3.0);
    int calls = 0;
    stream.bind([&](std::vector<float>, double) {
        ++calls;
        // Runs while write is still delivering, on the same thread, so the stream must not hold a
        // lock here that unbind needs. The loop checks the binding again before the next chunk.
        stream.unbind();
    });
    stream.write(counting(0, 24000));  // three chunks ready
    EXPECT_EQ(calls, 1);
    // The chunks not delivered stay in the buffer in order, and the next one starts one skip
    // later.
    const auto second = stream.readChunkIfAvailable();
    ASSERT_TRUE(second);
    EXPECT_DOUBLE_EQ(second->chunkStartTime, kStart + 0.25);
}

TEST(AudioStreamDelivery, CallbackErrorEndsTheLoopAndLosesOnlyThatChunk) {
    AudioStream stream(16000, 1.0, 0.25, kStart, Chunking::useFixedSkip, Startup::waitForFullChunk, 3.0);
    stream.bind([](std::vector<float>, double start) {
        // The comparison is exact because the first chunk starts at 10.0, a value passed in
        // unchanged.
        if (start == kStart) throw std::runtime_error("recognizer failed");
    });
    // 20,000 samples make two chunks. The first is already taken from the buffer when the callback
    // throws, the error passes out through write, and the second chunk stays.
    EXPECT_THROW(stream.write(counting(0, 20000)), std::runtime_error);
    stream.unbind();
    const auto next = stream.readChunkIfAvailable();
    ASSERT_TRUE(next);
    EXPECT_DOUBLE_EQ(next->chunkStartTime, kStart + 0.25);
}

TEST(AudioStreamDelivery, CollectionForms) {
    AudioStream stream(4, 1.0, std::nullopt, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk);
    std::deque<float> received;
    stream.bind<std::deque<float>>([&](std::deque<float> chunk, double) { received = std::move(chunk); });
    // Four samples at a rate of 4 make exactly one chunk of 1 s, which arrives in the container
    // type named in bind.
    stream.write(std::list<float>{1, 2, 3, 4});  // not contiguous: copied first
    EXPECT_EQ(received, (std::deque<float>{1, 2, 3, 4}));

    stream.unbind();
    bool called = false;
    // With no chunk ready the function is not called, and the result is an empty optional.
    auto none = stream.withChunkIfAvailable<std::deque<float>>([&](std::deque<float>, double) {
        called = true;
        return 0;
    });
    EXPECT_FALSE(none);
    EXPECT_FALSE(called);
    stream.write(std::vector<float>{5, 6, 7, 8});
    auto sum = stream.withChunkIfAvailable<std::deque<float>>([](std::deque<float> chunk, double start) {
        return (chunk[0] + chunk[3]) * 10 + start;
    });
    ASSERT_TRUE(sum);
    // The start is 1 s because the first chunk took up the second before it.
    EXPECT_DOUBLE_EQ(*sum, 131.0);  // (5 + 8) * 10 + 1 s
}

TEST(AudioStreamDelivery, QueuedCallbackRunsOnTheExecutor) {
    platform::ThreadPool pool(2);
    // Twelve samples are 3 s, so the capacity must be 3 s for the three chunks to be held by a
    // single write.
    AudioStream stream(4, 1.0, std::nullopt, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk, 3.0);
    std::mutex mutex;
    std::condition_variable done;
    std::vector<double> starts;
    std::vector<std::thread::id> threads;
    stream.bind(pool, [&](std::vector<float> chunk, double start) {
        // The pool has two threads, so callbacks may overlap and the shared vectors need the lock.
        // Notifying under it means a callback is done with the condition variable before the
        // waiting test can go on.
        std::lock_guard lock(mutex);
        EXPECT_EQ(chunk.size(), 4u);
        starts.push_back(start);
        threads.push_back(std::this_thread::get_id());
        done.notify_all();
    });
    stream.write(counting(0, 12));
    std::unique_lock lock(mutex);
    // The predicate covers callbacks that finished before the wait began as well as spurious
    // wake-ups.
    ASSERT_TRUE(done.wait_for(lock, std::chrono::minutes(1), [&] { return starts.size() == 3; }));
    // Two pool threads may finish in any order, so the start times are sorted before comparing.
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<double>{0.0, 1.0, 2.0}));
    for (auto id : threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(AudioStreamDelivery, QueuedCollectionCallback) {
    platform::ThreadPool pool(1);
    AudioStream stream(2, 1.0, std::nullopt, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk);
    std::mutex mutex;
    std::condition_variable done;
    std::deque<float> received;
    stream.bind<std::deque<float>>(pool, [&](std::deque<float> chunk, double) {
        std::lock_guard lock(mutex);
        received = std::move(chunk);
        done.notify_all();
    });
    stream.write(std::vector<float>{3, 4});
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::minutes(1), [&] { return !received.empty(); }));
    EXPECT_EQ(received, (std::deque<float>{3, 4}));
}

// Two readers are let loose on one chunk, and exactly one may get it. Fifty rounds give the race
// many chances to show.
TEST(AudioStreamConcurrency, OneChunkGoesToOneReader) {
    for (int round = 0; round < 50; ++round) {
        AudioStream stream(16000, 1.0, std::nullopt, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk);
        stream.write(counting(0, 16000));
        std::atomic<int> taken{0};
        // Holds both readers back until the two threads exist, so that their reads fall close
        // together.
        std::atomic<bool> go{false};
        auto reader = [&] {
            while (!go.load()) std::this_thread::yield();
            if (stream.readChunkIfAvailable()) ++taken;
        };
        std::thread a(reader), b(reader);
        go = true;
        a.join();
        b.join();
        ASSERT_EQ(taken.load(), 1) << "round " << round;
    }
}

TEST(AudioStreamConcurrency, ProducerAndConsumerThreadsLoseNothing) {
    // The buffer holds 100 s while one second is written, so nothing is dropped however slowly the
    // consumer runs.
    AudioStream stream(16000, 0.1, std::nullopt, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk, 100.0);
    std::thread producer([&] {
        // Ten blocks of 160 samples make a chunk of 1600, so chunks are completed across writes
        // while the other thread is reading.
        for (int block = 0; block < 100; ++block) stream.write(counting(block * 160, 160));
    });
    std::vector<float> seen;
    while (seen.size() < 16000) {
        if (auto chunk = stream.readChunkIfAvailable()) {
            seen.insert(seen.end(), chunk->chunk.begin(), chunk->chunk.end());
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    // Equality covers order too: a chunk read twice, lost or torn would break the counted
    // sequence.
    EXPECT_EQ(seen, counting(0, 16000));
}

TEST(AudioStreamBuffers, PcmBufferInTheStreamFormatIsWrittenAsIs) {
    AudioStream stream(16000, 0.25, std::nullopt, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk);
    platform::audio::AudioPCMBuffer buffer(platform::audio::AudioFormat::monoFloat(16000), 4000);
    // The capacity says how much fits, the frame length how many frames are valid, so it is set
    // before the buffer is written to the stream.
    buffer.setFrameLength(4000);
    const auto values = counting(0, 4000);
    std::copy(values.begin(), values.end(), buffer.floatChannelData()[0]);
    stream.write(buffer);
    const auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    // Values up to 4000 lie far outside the usual audio range of -1 to 1 and must come through
    // unscaled and unclipped.
    EXPECT_EQ(chunk->chunk, values);
}

TEST(AudioStreamBuffers, OtherBuffersAreConvertedFirst) {
    using platform::audio::AudioFormat;
    using platform::audio::CommonFormat;
    AudioStream stream(16000, 0.25, std::nullopt, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk);
    // Half a second of a 440 Hz tone at 48 kHz, stereo, interleaved 16-bit.
    platform::audio::AudioPCMBuffer buffer(AudioFormat{48000, 2, CommonFormat::int16, true}, 24000);
    buffer.setFrameLength(24000);
    std::int16_t* data = buffer.int16ChannelData()[0];
    for (int i = 0; i < 24000; ++i) {
        const auto value = static_cast<std::int16_t>(16384 * std::sin(2 * 3.141592653589793 * 440 * i / 48000.0));
        // Interleaved samples share one block of memory reached through channel 0, with frame i at
        // 2 * i and 2 * i + 1.
        data[2 * i] = value;
        data[2 * i + 1] = value;
    }
    // Half a second becomes about 8000 samples at 16 kHz, twice what a chunk needs, so a few lost
    // in resampling do not matter.
    stream.write(buffer);
    const auto chunk = stream.readChunkIfAvailable();
    ASSERT_TRUE(chunk);
    ASSERT_EQ(chunk->chunk.size(), 4000u);
    float peak = 0.0f;
    for (float v : chunk->chunk) peak = std::max(peak, std::abs(v));
    // 16384 / 32768 is 0.5; the tolerance allows for the filter and for samples that miss the
    // crest.
    EXPECT_NEAR(peak, 0.5f, 0.05f);

    // Six 16-bit channels cannot be mixed down: the error comes before any write.
    platform::audio::AudioPCMBuffer six(AudioFormat{16000, 6, CommonFormat::int16, false}, 8000);
    six.setFrameLength(8000);
    AudioStream fresh(16000, 0.25, std::nullopt, 0.0, Chunking::useFixedSkip, Startup::waitForFullChunk);
    EXPECT_THROW(fresh.write(six), ombrisonic::AudioConverterError);
    // Exactly one chunk of fresh samples. Had the failed write left anything behind, this chunk
    // would begin with it.
    fresh.write(counting(0, 4000));
    const auto after = fresh.readChunkIfAvailable();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->chunk, counting(0, 4000));
}

}  // namespace
