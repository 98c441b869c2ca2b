/*
 * Checks how aligned arrays are laid out, allocated, viewed, converted and copied. The common rule
 * is that the innermost dimension is padded to a multiple of 16 elements once there is an outer
 * dimension, so logical index and raw offset differ. Tests therefore write through one kind of
 * access and read through the other. Failures are compared by error code through expectAneError.
 */
#include "ombrisonic/foundation/ANEMemoryUtils.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/ml/Float16.h"
#include "platform/ml/ModelError.h"

namespace ombrisonic {
namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;
using Shape = std::vector<std::int64_t>;
using Error = ANEMemoryUtils::ANEMemoryError;

// Passes only when f throws ANEMemoryError with the given code. An exception of another type is
// not caught here and fails the test by leaving it.
template <typename F>
void expectAneError(F&& f, Error::Code code) {
    try {
        f();
        ADD_FAILURE() << "expected ANEMemoryError";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), code) << e.what();
    }
}

// For {2, 3, 20} the inner 20 is padded to 32, and 3 rows of 32 give the outer stride 96. A
// one-dimensional shape has no outer stride to pad, and an empty shape gives empty strides.
TEST(ANEMemoryUtils, OptimalStridesPadTheInnermostDimensionTo16) {
    struct Case {
        Shape shape;
        Shape strides;
    } cases[] = {
        {{2, 3, 20}, {96, 32, 1}}, {{10}, {1}}, {{}, {}}, {{1, 80, 3000}, {240640, 3008, 1}},
        {{4, 32}, {32, 1}},        {{2, 1}, {16, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(ANEMemoryUtils::calculateOptimalStrides(c.shape), c.strides);
}

TEST(ANEMemoryUtils, AlignedArrayHasPaddedLayoutAndAlignedStorage) {
    auto array = ANEMemoryUtils::createAlignedArray({1, 80, 3000}, DataType::float32, true);
    EXPECT_EQ(array->strides(), (Shape{240640, 3008, 1}));
    // The length covers the padding: 240640 elements of 4 bytes.
    EXPECT_EQ(array->storageByteLength(), 962560u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array->dataPointer()) % 64, 0u);
    EXPECT_TRUE(array->ownsStorage());
    const auto* bytes = static_cast<const unsigned char*>(array->dataPointer());
    // The odd step makes the samples fall at varying offsets within an element, without reading
    // nearly a million bytes.
    for (std::size_t i = 0; i < 962560; i += 4099) ASSERT_EQ(bytes[i], 0);
    array->setValue({0, 79, 2999}, 5.0);
    // The last logical element sits at raw offset 240631, because a row takes 3008 slots and not
    // 3000.
    EXPECT_EQ(array->data<float>()[79 * 3008 + 2999], 5.0f);
}

TEST(ANEMemoryUtils, SmallArraysGetAWhole64ByteBlock) {
    auto array = ANEMemoryUtils::createAlignedArray({3}, DataType::float16, true);
    // The reported length counts only the 3 half floats, although the block behind it is larger.
    EXPECT_EQ(array->storageByteLength(), 6u);
    // The sanitizer reports this if fewer than 64 bytes were allocated.
    std::memset(array->dataPointer(), 0xab, 64);
    auto empty = ANEMemoryUtils::createAlignedArray({0, 4}, DataType::float32, true);
    EXPECT_EQ(empty->count(), 0);
}

TEST(ANEMemoryUtils, BadShapesAndHugeShapesFail) {
    // A negative dimension is reported as ModelError, not as ANEMemoryError, so callers that catch
    // only the latter will not see it.
    EXPECT_THROW(ANEMemoryUtils::createAlignedArray({2, -3}, DataType::float32, true), platform::ml::ModelError);
    // The product is 2^70 elements, more than 64 bits can count. It must end as an allocation
    // failure and not wrap round to a small size.
    expectAneError([] { ANEMemoryUtils::createAlignedArray({1LL << 40, 1LL << 30}, DataType::float32, false); },
                   Error::Code::allocationFailed);
}

TEST(ANEMemoryUtils, ErrorsCarryTheirFixedDescriptions) {
    struct Case {
        Error::Code code;
        const char* text;
    } cases[] = {
        {Error::Code::allocationFailed, "Failed to allocate ANE-aligned memory."},
        {Error::Code::invalidShape, "Invalid shape for ANE-aligned array."},
        {Error::Code::unsupportedDataType, "Unsupported MLMultiArray data type for ANE memory operation."},
        {Error::Code::invalidArrayBounds, "Array bounds exceeded for zero-copy view."},
    };
    for (const auto& c : cases) EXPECT_STREQ(Error(c.code).what(), c.text);
    // Equality goes by code, so two separately built errors with the same code match.
    EXPECT_EQ(Error(Error::Code::invalidShape), Error(Error::Code::invalidShape));
    EXPECT_FALSE(Error(Error::Code::invalidShape) == Error(Error::Code::allocationFailed));
}

// The inner dimension 16 needs no padding, so the source is one run of 64 elements and offset 16
// is the start of row 1. The view borrows that storage, so the source has to outlive it.
TEST(ANEMemoryUtils, ZeroCopyViewSharesStorageAndChecksBounds) {
    auto source = ANEMemoryUtils::createAlignedArray({4, 16}, DataType::float32, true);  // 64 elements
    auto view = ANEMemoryUtils::createZeroCopyView(*source, 16, {2, 16});
    EXPECT_FALSE(view->ownsStorage());
    EXPECT_EQ(view->strides(), (Shape{16, 1}));
    view->setValue({0, 0}, 9.0);
    EXPECT_EQ(source->value({1, 0}), 9.0);
    // Explicit strides: every other element of the last row.
    auto strided = ANEMemoryUtils::createZeroCopyView(*source, 48, {8}, Shape{2});
    // Offset 48 is the start of row 3, and index 1 with stride 2 lands on raw element 50, which is
    // row 3, column 2.
    strided->setValue(1, 4.0);
    EXPECT_EQ(source->value({3, 2}), 4.0);

    // 33 + 32 reaches 65 of 64 elements and fails; offset 32 below ends exactly at 64 and is
    // accepted.
    expectAneError([&] { ANEMemoryUtils::createZeroCopyView(*source, 33, {2, 16}); }, Error::Code::invalidShape);
    expectAneError([&] { ANEMemoryUtils::createZeroCopyView(*source, -1, {1}); }, Error::Code::invalidShape);
    EXPECT_NO_THROW(ANEMemoryUtils::createZeroCopyView(*source, 32, {2, 16}));
}

TEST(ANEMemoryUtils, Float16ConversionKeepsEveryElementInPlace) {
    MultiArray source({2, 20}, DataType::float32);
    // The values run from -3.0 to 16.5 in halves, which float16 holds exactly, so the comparison
    // needs no tolerance.
    for (int i = 0; i < 40; ++i) source.setValue(i, i * 0.5 - 3.0);
    auto half = ANEMemoryUtils::convertToFloat16(source);
    EXPECT_EQ(half->dataType(), DataType::float16);
    EXPECT_EQ(half->shape(), source.shape());
    // Rows of 20 are padded to 32, so logical element 20 moves to raw offset 32. Comparing by
    // logical index shows that the conversion follows the strides on both sides.
    EXPECT_EQ(half->strides(), (Shape{32, 1}));
    for (int i = 0; i < 40; ++i) ASSERT_EQ(half->value(i), i * 0.5 - 3.0) << i;

    MultiArray flat({5}, DataType::float32);
    // The largest finite half float is 65504. 65520 lies midway to 65536, and the tie goes up to
    // infinity, whose bits are 0x7c00.
    flat.setValue(4, 65520.0);  // rounds to infinity
    EXPECT_EQ(ANEMemoryUtils::convertToFloat16(flat)->data<std::uint16_t>()[4], 0x7c00);
    expectAneError([] { ANEMemoryUtils::convertToFloat16(MultiArray({2}, DataType::int32)); },
                   Error::Code::unsupportedDataType);
}

TEST(ANEMemoryUtils, StrideAwareCopyBetweenLayouts) {
    MultiArray dense({2, 3, 5}, DataType::int32);
    for (int i = 0; i < 30; ++i) dense.setValue(i, i + 1);
    auto padded = ANEMemoryUtils::createAlignedArray({2, 3, 5}, DataType::int32, true);
    ANEMemoryUtils::strideAwareCopy(dense, *padded);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(padded->value(i), i + 1);
    // A row of 5 is padded to 16, so raw slot 5 is the first padding slot. A plain block copy
    // would have put the 6 from the second row there.
    EXPECT_EQ(padded->data<std::int32_t>()[5], 0);  // padding untouched

    auto back = ANEMemoryUtils::createAlignedArray({2, 3, 5}, DataType::int32, true);
    ANEMemoryUtils::strideAwareCopy(*padded, *back);  // equal strides: one block
    for (int i = 0; i < 30; ++i) ASSERT_EQ(back->value(i), i + 1);

    // The arrays built inside the lambdas are valid, so the error comes from the copy: first a
    // differing shape, then a differing element type with the shape equal.
    expectAneError([&] { ANEMemoryUtils::strideAwareCopy(dense, *ANEMemoryUtils::createAlignedArray({2, 3, 4}, DataType::int32, true)); },
                   Error::Code::invalidShape);
    expectAneError([&] { ANEMemoryUtils::strideAwareCopy(dense, *ANEMemoryUtils::createAlignedArray({2, 3, 5}, DataType::float32, true)); },
                   Error::Code::unsupportedDataType);
}

TEST(ANEMemoryUtils, ElementSizes) {
    EXPECT_EQ(ANEMemoryUtils::getElementSize(DataType::float16), 2u);
    EXPECT_EQ(ANEMemoryUtils::getElementSize(DataType::float32), 4u);
    EXPECT_EQ(ANEMemoryUtils::getElementSize(DataType::int32), 4u);
    EXPECT_EQ(ANEMemoryUtils::getElementSize(DataType::float64), 8u);
    EXPECT_EQ(ANEMemoryUtils::getElementSize(DataType::int64), 8u);
}

}  // namespace
}  // namespace ombrisonic
