/*
 * Checks how MultiArray maps flat and multi-dimensional indices to storage, who releases that
 * storage, and how values convert between double and the element types. Most tests write through
 * setValue and then look at the raw storage with data, or the other way round, so that both views
 * must agree. Dense, padded and borrowed layouts are covered, as are the ModelError codes for bad
 * ones. The last test covers the clamping double-to-integer conversion on its own.
 */
#include "platform/ml/MultiArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/ml/Float16.h"
#include "platform/ml/FloatValues.h"

namespace platform::ml {
namespace {

TEST(MultiArray, DenseArrayIsZeroedAlignedAndRowMajor) {
    MultiArray array({2, 3, 4}, DataType::float32);
    // Each stride is the product of the sizes after it: 3 * 4 = 12, then 4, then 1. Element
    // [1,2,3] is therefore at 12 + 2 * 4 + 3 = 23.
    EXPECT_EQ(array.strides(), (std::vector<std::int64_t>{12, 4, 1}));
    EXPECT_EQ(array.count(), 24);
    EXPECT_EQ(array.storageByteLength(), 96u);
    EXPECT_TRUE(array.isContiguous());
    EXPECT_TRUE(array.ownsStorage());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.dataPointer()) % MultiArray::alignment, 0u);
    for (std::int64_t i = 0; i < array.count(); ++i) ASSERT_EQ(array.value(i), 0.0);
    array.setValue({1, 2, 3}, 7.5);
    EXPECT_EQ(array.data<float>()[23], 7.5f);
    EXPECT_EQ(array.value(23), 7.5);
}

TEST(MultiArray, RawTypeCodesAndSizes) {
    struct Row {
        DataType type;
        std::int32_t raw;
        std::size_t size;
    } rows[] = {{DataType::float16, 65552, 2}, {DataType::float32, 65568, 4}, {DataType::float64, 65600, 8},
                {DataType::int32, 131104, 4}, {DataType::int64, 131136, 8}};
    for (const auto& row : rows) {
        EXPECT_EQ(rawValue(row.type), row.raw);
        EXPECT_EQ(elementSize(row.type), row.size);
        EXPECT_TRUE(isValidDataType(row.raw));
    }
    // A known base with a width no type has must be refused, so validity cannot be judged from the
    // base alone.
    EXPECT_FALSE(isValidDataType(65536 + 8));
}

TEST(MultiArray, PaddedStridesMapFlatIndicesThroughTheLayout) {
    // Rows of 20 are padded to 32 and a plane takes 3 * 32 = 96. Storage covers 2 * 96 = 192
    // elements although just 120 are addressable.
    MultiArray array({2, 3, 20}, DataType::float32, {96, 32, 1});
    EXPECT_FALSE(array.isContiguous());
    EXPECT_EQ(array.count(), 120);
    EXPECT_EQ(array.storageByteLength(), 192u * 4u);
    // Flat index 20 is [0,1,0]: storage offset 32, not 20.
    EXPECT_EQ(array.storageOffset(20), 32);
    // The last flat index, 119, is [1,2,19].
    EXPECT_EQ(array.storageOffset(119), 96 + 2 * 32 + 19);
    array.setValue(20, 3.0);
    EXPECT_EQ(array.data<float>()[32], 3.0f);
    // Offset 20 is the first padding element of row 0, so a write that ignored the strides would
    // land there.
    EXPECT_EQ(array.data<float>()[20], 0.0f);
}

TEST(MultiArray, FloatValuesReadEveryTypeAndLayoutInFlatOrder) {
    MultiArray padded({2, 2}, DataType::float32, {4, 1});  // each row padded to 4
    for (std::int64_t i = 0; i < 4; ++i) padded.setValue(i, static_cast<double>(i + 1));
    EXPECT_EQ(floatValues(padded), (std::vector<float>{1, 2, 3, 4}));

    for (const auto type : {DataType::float64, DataType::int32, DataType::float16, DataType::int64}) {
        MultiArray dense({3}, type);
        // Gives 0, -2 and -4, whole numbers that the integer types hold exactly. The first is
        // really -0.0 for the floating types, which compares equal to 0.
        for (std::int64_t i = 0; i < 3; ++i) dense.setValue(i, -0.5 * static_cast<double>(i * 4));
        EXPECT_EQ(floatValues(dense), (std::vector<float>{0, -2, -4})) << static_cast<int>(type);
    }
    // A dimension of size 0 yields an empty vector and no error.
    EXPECT_TRUE(floatValues(MultiArray({0, 5}, DataType::float32)).empty());
}

TEST(MultiArray, SizeOneDimensionsDoNotBreakContiguity) {
    // No dimensions means one element, since the product of no sizes is 1.
    MultiArray scalar({}, DataType::float32);
    EXPECT_EQ(scalar.count(), 1);
    EXPECT_EQ(scalar.storageByteLength(), 4u);
    scalar.setValue(0, 2.0);
    EXPECT_EQ(scalar.value(0), 2.0);
    float storage[6] = {};
    // The stride of a size-one dimension is only ever multiplied by index 0, so 99 has no effect
    // on the layout, and six floats of storage are enough.
    MultiArray rowVector(storage, {1, 6}, DataType::float32, {99, 1});
    EXPECT_TRUE(rowVector.isContiguous());
}

TEST(MultiArray, BorrowedStorageCallsItsDeallocatorOnce) {
    int calls = 0;
    float storage[4] = {1, 2, 3, 4};
    {
        // Passing a deallocator makes the array count as owner. The callback frees nothing here
        // because the memory is on the stack, which is why the block below can use it again.
        MultiArray array(storage, {4}, DataType::float32, {1}, [&](void* p) {
            EXPECT_EQ(p, storage);
            ++calls;
        });
        EXPECT_TRUE(array.ownsStorage());
        EXPECT_EQ(array.value(2), 3.0);
    }
    // Checked after the inner scope because the callback runs when the array is destroyed.
    EXPECT_EQ(calls, 1);
    {
        // With a stride of 2, index 1 refers to storage[2]. Without a deallocator the array does
        // not own the memory, so the caller must keep it alive.
        MultiArray view(storage, {2}, DataType::float32, {2});
        EXPECT_FALSE(view.ownsStorage());
        view.setValue(1, 9.0);  // writes through to the borrowed memory
    }
    EXPECT_EQ(storage[2], 9.0f);
}

TEST(MultiArray, ConversionsSaturateAndRoundExactly) {
    MultiArray ints({4}, DataType::int32);
    // Out-of-range values clamp to the nearest limit, NaN becomes 0, and fractions are cut toward
    // zero, so -2.9 gives -2 and not -3.
    ints.setValue(0, 1e12);
    ints.setValue(1, -1e12);
    ints.setValue(2, std::nan(""));
    ints.setValue(3, -2.9);
    EXPECT_EQ(ints.data<std::int32_t>()[0], std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(ints.data<std::int32_t>()[1], std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(ints.data<std::int32_t>()[2], 0);
    EXPECT_EQ(ints.data<std::int32_t>()[3], -2);

    MultiArray longs({1}, DataType::int64);
    longs.setValue(0, 1e30);
    EXPECT_EQ(longs.data<std::int64_t>()[0], std::numeric_limits<std::int64_t>::max());

    MultiArray halves({2}, DataType::float16);
    halves.setValue(0, 65504.0);
    // The smallest half subnormal, negated: the sign bit plus a mantissa of 1 gives 0x8001. It
    // must not be flushed to zero, and it reads back exactly.
    halves.setValue(1, -std::ldexp(1.0, -24));
    EXPECT_EQ(halves.data<std::uint16_t>()[0], 0x7bff);
    EXPECT_EQ(halves.data<std::uint16_t>()[1], 0x8001);
    EXPECT_EQ(halves.value(1), -std::ldexp(1.0, -24));
}

TEST(MultiArray, RejectsBadLayoutsTypesAndIndices) {
    // Reaching ADD_FAILURE means nothing was thrown. An exception of another type is not caught
    // here and fails the test through GoogleTest.
    auto expectCode = [](auto&& make, ModelError::Code code) {
        try {
            make();
            ADD_FAILURE() << "no error";
        } catch (const ModelError& e) {
            EXPECT_EQ(e.code(), code) << e.what();
        }
    };
    float storage[4] = {};
    expectCode([] { MultiArray({2, -1}, DataType::float32); }, ModelError::Code::invalidArray);
    // One stride for two dimensions: the two lists must have equal length.
    expectCode([] { MultiArray({2, 3}, DataType::float32, {3}); }, ModelError::Code::invalidArray);
    expectCode([] { MultiArray({2}, static_cast<DataType>(7)); }, ModelError::Code::invalidArray);
    expectCode([] { MultiArray(nullptr, {2}, DataType::float32, {1}); }, ModelError::Code::invalidArray);
    MultiArray array(storage, {2, 2}, DataType::float32, {2, 1});
    expectCode([&] { (void)array.data<double>(); }, ModelError::Code::invalidArray);
    expectCode([&] { (void)array.value(4); }, ModelError::Code::indexOutOfRange);
    expectCode([&] { (void)array.value(-1); }, ModelError::Code::indexOutOfRange);
    // Column 2 of row 0 would compute to offset 2, which is inside the storage but belongs to
    // [1,0]. Every coordinate must therefore be checked against its own dimension, not just the
    // final offset.
    expectCode([&] { array.setValue({0, 2}, 1.0); }, ModelError::Code::indexOutOfRange);
    expectCode([&] { (void)array.value({1}); }, ModelError::Code::indexOutOfRange);
}

TEST(MultiArray, EmptyArrayHasNoStorageSpan) {
    MultiArray array({3, 0}, DataType::float64);
    EXPECT_EQ(array.count(), 0);
    EXPECT_EQ(array.storageByteLength(), 0u);
    // The description still shows type and shape when there are no elements.
    EXPECT_EQ(array.describe(), "float64 [3, 0]");
}

}  // namespace
}  // namespace platform::ml

namespace platform::ml {
namespace {

TEST(SaturatingInteger, CountsFromModelOutputsNeverOverflow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Converting an out-of-range double or NaN to an integer is undefined in C++, so the clamp has
    // to come before the cast. 1e12 exceeds int but fits int64, so it clamps in one column and
    // stays exact in the other; 9.3e18 is just above the int64 maximum of about 9.22e18.
    const struct {
        double value;
        int asInt;
        std::int64_t asInt64;
    } cases[] = {
        {3.9, 3, 3},
        {-3.9, -3, -3},
        {nan, 0, 0},
        {1e12, std::numeric_limits<int>::max(), 1'000'000'000'000},
        {-1e12, std::numeric_limits<int>::min(), -1'000'000'000'000},
        {inf, std::numeric_limits<int>::max(), std::numeric_limits<std::int64_t>::max()},
        {-inf, std::numeric_limits<int>::min(), std::numeric_limits<std::int64_t>::min()},
        {9.3e18, std::numeric_limits<int>::max(), std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(saturatingInteger<int>(c.value), c.asInt) << c.value;
        EXPECT_EQ(saturatingInteger<std::int64_t>(c.value), c.asInt64) << c.value;
    }
}

}  // namespace
}  // namespace platform::ml
