/*
 * Checks three whole-array operations, fill, copyContents and prefetchToNeuralEngine, on dense,
 * padded and strided arrays. Most results are read back through valuesOf, which walks logical
 * indices, so padding slots stay out of the comparison. Where exact bits matter, the tests look at
 * raw storage instead.
 */
#include <gtest/gtest.h>

#include "ombrisonic/foundation/ANEMemoryUtils.h"
#include "platform/ml/Float16.h"
#include "platform/ml/ModelError.h"

namespace ombrisonic {
namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;

// The trip through double is exact for the small numbers used here, but a 64-bit integer above
// 2^53 can lose its low digits, so the large-integer check below does not use this helper.
std::vector<double> valuesOf(const MultiArray& array) {
    std::vector<double> values;
    for (std::int64_t i = 0; i < array.count(); ++i) values.push_back(array.value(i));
    return values;
}

// The expected value differs from the filled one only where the type cannot hold it: 7.9 in an
// int32 array is cut to 7, not rounded to 8.
TEST(MLMultiArrayFill, FillsEveryElementOfEveryTypeAndLayout) {
    struct Case {
        DataType type;
        bool padded;
        double value;
        double expected;
    } cases[] = {
        {DataType::float32, false, 2.5, 2.5},  {DataType::float32, true, -1.0, -1.0},
        {DataType::float64, false, 0.1, 0.1},  {DataType::int32, false, 7.9, 7.0},
        {DataType::int32, true, -3.0, -3.0},   {DataType::int64, false, 12.0, 12.0},
        {DataType::float16, false, 1.5, 1.5},  {DataType::float16, true, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        auto array = c.padded ? ANEMemoryUtils::createAlignedArray({2, 3}, c.type, false)
                              : std::make_shared<MultiArray>(std::vector<std::int64_t>{2, 3}, c.type);
        // Writes 100 to 105 first, so an element that fill skips shows up as a wrong value.
        for (int i = 0; i < 6; ++i) array->setValue(i, 100.0 + i);
        MLMultiArray::fill(*array, c.value);
        EXPECT_EQ(valuesOf(*array), std::vector<double>(6, c.expected)) << platform::ml::dataTypeName(c.type);
    }
}

TEST(MLMultiArrayFill, ZeroClearsDenseFloat16Bits) {
    MultiArray array({4}, DataType::float16);
    // Starting from set bits proves that the zeros come from fill and not from a fresh allocation.
    for (int i = 0; i < 4; ++i) array.data<std::uint16_t>()[i] = 0xffff;  // NaN patterns
    MLMultiArray::fill(array, 0.0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(array.data<std::uint16_t>()[i], 0);
    MLMultiArray::fill(array, 1.5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(array.data<std::uint16_t>()[i], platform::ml::floatToFloat16(1.5f));
}

TEST(MLMultiArrayCopyContents, CopiesAcrossLayoutsAndTypes) {
    MultiArray source({2, 3}, DataType::float32);
    for (int i = 0; i < 6; ++i) source.setValue(i, i * 1.5);

    MultiArray same({2, 3}, DataType::float32);
    MLMultiArray::copyContents(same, source);
    EXPECT_EQ(valuesOf(same), valuesOf(source));

    auto padded = ANEMemoryUtils::createAlignedArray({2, 3}, DataType::float32, true);
    MLMultiArray::copyContents(*padded, source);
    EXPECT_EQ(valuesOf(*padded), valuesOf(source));

    MultiArray ints({2, 3}, DataType::int32);
    // The source holds 0, 1.5, 3, 4.5, 6 and 7.5; conversion to int32 drops the fractions.
    MLMultiArray::copyContents(ints, source);
    EXPECT_EQ(valuesOf(ints), (std::vector<double>{0, 1, 3, 4, 6, 7}));

    MultiArray longs({1}, DataType::int64);
    MultiArray bigSource({1}, DataType::int64, {2});  // strided: not the block path
    // 2^60 + 1 needs 61 significant bits and a double has 53, so a copy that went through double
    // would lose the final 1.
    bigSource.data<std::int64_t>()[0] = (1LL << 60) + 1;
    MLMultiArray::copyContents(longs, bigSource);
    EXPECT_EQ(longs.data<std::int64_t>()[0], (1LL << 60) + 1);
}

TEST(MLMultiArrayCopyContents, ShortSourceFailsBeforeWriting) {
    MultiArray source({3}, DataType::float32);
    MultiArray receiver({4}, DataType::float32);
    receiver.setValue(0, 8.0);
    // Three elements cannot fill four. Element 0 would become 0 if copying began before the length
    // check, so the 8.0 must survive.
    EXPECT_THROW(MLMultiArray::copyContents(receiver, source), platform::ml::ModelError);
    EXPECT_EQ(receiver.value(0), 8.0);
}

TEST(MLMultiArrayPrefetch, TouchesEndsWithoutChangingAnything) {
    MultiArray array({3}, DataType::float32);
    array.setValue(2, 4.0);
    MLMultiArray::prefetchToNeuralEngine(array);
    EXPECT_EQ(valuesOf(array), (std::vector<double>{0, 0, 4}));
    MLMultiArray::prefetchToNeuralEngine(MultiArray({0}, DataType::float32));  // empty: nothing to read
}

}  // namespace
}  // namespace ombrisonic
