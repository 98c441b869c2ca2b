/*
 * Pins down how ANEMemoryOptimizer pools, allocates, copies and views arrays. The pool tests
 * compare shared pointers, so they check which array is handed out and not merely equal contents.
 * The copy tests fill or mark the destination first, so that untouched elements can be told from
 * written ones.
 */
#include "ombrisonic/foundation/ANEMemoryOptimizer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>

namespace ombrisonic {
namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;
using Error = ANEMemoryUtils::ANEMemoryError;

TEST(ANEMemoryOptimizer, PooledBufferIsReusedUntilItsShapeOrTypeChanges) {
    ANEMemoryOptimizer optimizer;
    auto first = optimizer.getPooledBuffer("mel", {1, 80}, DataType::float32);
    // A mark that shows whether the pool clears an array before handing it out again.
    first->setValue(3, 2.0);
    auto again = optimizer.getPooledBuffer("mel", {1, 80}, DataType::float32);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->value(3), 2.0);  // contents as the last user left them

    auto reshaped = optimizer.getPooledBuffer("mel", {1, 40}, DataType::float32);
    EXPECT_NE(reshaped, first);
    EXPECT_EQ(optimizer.getPooledBuffer("mel", {1, 40}, DataType::float32), reshaped);
    auto retyped = optimizer.getPooledBuffer("mel", {1, 40}, DataType::float16);
    EXPECT_NE(retyped, reshaped);
    // Rows are padded: 40 float16 elements take 80 bytes, but the expected stride of 48 elements
    // is 96 bytes.
    EXPECT_EQ(retyped->strides(), (std::vector<std::int64_t>{48, 1}));
}

TEST(ANEMemoryOptimizer, InitializeReplacesAndClearEmpties) {
    ANEMemoryOptimizer optimizer;
    auto first = optimizer.getPooledBuffer("k", {4}, DataType::float32);
    optimizer.initializePooledBuffer("k", {4}, DataType::float32);
    auto second = optimizer.getPooledBuffer("k", {4}, DataType::float32);
    // The old array is still held by "first", so a new one cannot get the same address by chance
    // and the comparison is sound.
    EXPECT_NE(second, first);
    optimizer.clearBufferPool();
    EXPECT_NE(optimizer.getPooledBuffer("k", {4}, DataType::float32), second);
}

TEST(ANEMemoryOptimizer, FailedAllocationLeavesThePoolUnchanged) {
    ANEMemoryOptimizer optimizer;
    auto kept = optimizer.getPooledBuffer("k", {4}, DataType::float32);
    try {
        // The element count would be 2 to the power of 70, beyond 64 bits, so the size computation
        // itself must not wrap into a small allocation.
        optimizer.getPooledBuffer("k", {1LL << 40, 1LL << 30}, DataType::float32);
        ADD_FAILURE() << "expected an error";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), Error::Code::allocationFailed);
    }
    try {
        optimizer.createAlignedArray({-1}, DataType::float32);  // a foreign error becomes allocationFailed
        ADD_FAILURE() << "expected an error";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), Error::Code::allocationFailed);
    }
    // Neither failure may evict or replace the array pooled under the same key.
    EXPECT_EQ(optimizer.getPooledBuffer("k", {4}, DataType::float32), kept);
}

TEST(ANEMemoryOptimizer, OptimizedCopyWritesFromOffsetAndPads) {
    std::vector<float> values(10);
    // Values run from 1 to 10, so that a shift by one element would show.
    std::iota(values.begin(), values.end(), 1.0f);
    struct Case {
        bool pad;
        float tail;
    } cases[] = {{true, 0.0f}, {false, -1.0f}};
    for (const auto& c : cases) {
        MultiArray destination({16}, DataType::float32);
        // The mark -1 occurs in no source value, so it means "not written".
        for (int i = 0; i < 16; ++i) destination.setValue(i, -1.0);
        ANEMemoryOptimizer::optimizedCopy(values, destination, 4, c.pad);
        const float* data = destination.data<float>();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(data[i], -1.0f);
        // Offset 4 puts the ten values in 4 to 13: element 4 holds 1 and element 13 holds 10.
        // Elements 14 and 15 are the tail, zeroed only with padding.
        for (int i = 4; i < 14; ++i) EXPECT_EQ(data[i], static_cast<float>(i - 3));
        EXPECT_EQ(data[14], c.tail);
        EXPECT_EQ(data[15], c.tail);
    }
}

TEST(ANEMemoryOptimizer, OptimizedCopyTruncatesAndIgnoresOtherTypes) {
    std::vector<float> values(10, 5.0f);
    MultiArray small({4}, DataType::float32);
    // Two of the ten values fit after offset 2; the copy must stop at the end of the array.
    ANEMemoryOptimizer::optimizedCopy(values, small, 2, true);
    EXPECT_EQ(small.value(1), 0.0);
    EXPECT_EQ(small.value(3), 5.0);
    ANEMemoryOptimizer::optimizedCopy(values, small, 9, true);  // outside: nothing
    EXPECT_EQ(small.value(3), 5.0);

    MultiArray ints({16}, DataType::int32);
    // Element 4 is where the copy would start, so a 5 there would show that it wrote to an int32
    // array.
    ints.setValue(4, 7.0);
    ANEMemoryOptimizer::optimizedCopy(values, ints, 4, true);
    EXPECT_EQ(ints.value(4), 7.0);
    EXPECT_EQ(ints.value(15), 0.0);
}

TEST(ANEMemoryOptimizer, ZeroCopyViewReportsBoundsInItsOwnTerms) {
    auto source = ANEMemoryUtils::createAlignedArray({2, 16}, DataType::float32, true);
    // Offset 16 is the start of the second row, so a write through the view must appear in the
    // source at {1, 0}.
    auto view = ANEMemoryOptimizer::createZeroCopyView(*source, {16}, 16);
    view->setValue(0, 3.0);
    EXPECT_EQ(source->value({1, 0}), 3.0);
    try {
        // One element too far: 17 plus 16 is 33, and the source has 32.
        ANEMemoryOptimizer::createZeroCopyView(*source, {16}, 17);
        ADD_FAILURE() << "expected an error";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), Error::Code::invalidArrayBounds);
    }
}

TEST(ANEMemoryOptimizer, ConcurrentPoolUseHandsOutOneArrayPerKey) {
    ANEMemoryOptimizer optimizer;
    std::vector<std::shared_ptr<MultiArray>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&, t] {
            // Each thread writes its own slot of "seen", so the slots need no lock; what is shared
            // is the pool.
            for (int i = 0; i < 50; ++i) seen[t] = optimizer.getPooledBuffer("shared", {8, 8}, DataType::float32);
        });
    }
    // All threads must have ended before their slots are read.
    for (auto& thread : threads) thread.join();
    for (const auto& array : seen) EXPECT_EQ(array, seen[0]);
}

}  // namespace
}  // namespace ombrisonic
