/*
 * Checks the helpers that size, allocate, fill and convert the arrays handed to Core ML. The tests
 * go from the pure arithmetic of byte counts and buffer layouts to real allocations in the three
 * modes, then to conversions between element types. Sources with padded strides come last, because
 * they cannot be copied as one block.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/KokoroAneArrays.h"
#include "platform/ml/Float16.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace ombrisonic {
namespace {

namespace A = KokoroAneArrays;
using platform::ml::DataType;
using platform::ml::MultiArray;

// Case is ignored but blanks are not: "GUARD" selects guard, while "exact " with its trailing
// blank falls back to slack, as unset and empty text do.
TEST(KokoroAneArraysTest, ModeFromTheEnvironmentText) {
    const std::pair<std::optional<std::string>, A::AllocationMode> rows[] = {
        {std::nullopt, A::AllocationMode::slack}, {"slack", A::AllocationMode::slack},
        {"GUARD", A::AllocationMode::guard},      {"guard", A::AllocationMode::guard},
        {"exact", A::AllocationMode::exact},      {"exact ", A::AllocationMode::slack},
        {"", A::AllocationMode::slack},
    };
    for (const auto& [text, mode] : rows) EXPECT_EQ(A::parseAllocationMode(text), mode) << text.value_or("<unset>");
}

TEST(KokoroAneArraysTest, BufferLayouts) {
    const std::size_t f16Bytes = A::byteCount({1, 128}, DataType::float16);
    EXPECT_EQ(f16Bytes, 256u);
    // Slack appends 16384 bytes to the 256 of data, while exact below adds none.
    EXPECT_EQ(A::bufferLayout(f16Bytes, A::AllocationMode::slack, 4096).length, 256u + 16384u);
    EXPECT_EQ(A::bufferLayout(f16Bytes, A::AllocationMode::exact, 4096).length, 256u);
    // A shape with a zero dimension needs no bytes, yet the buffer is still one byte long.
    EXPECT_EQ(A::bufferLayout(A::byteCount({3, 0}, DataType::float32), A::AllocationMode::exact, 4096).length, 1u);
    // The data sits at the end of the first of two pages. 4000 bytes placed at offset 64 end at
    // 4064, and the 32 bytes left before 4096 are the cost of keeping the start 64-byte aligned.
    const auto guard = A::bufferLayout(4000, A::AllocationMode::guard, 4096);
    EXPECT_EQ(guard.length, 8192u);
    EXPECT_EQ(guard.dataOffset, 64u);
    EXPECT_EQ(A::bufferLayout(0, A::AllocationMode::guard, 4096).length, 8192u);
    // The product would be 2^80 elements. The overflow has to be reported, since a wrapped count
    // would give a buffer far too small.
    EXPECT_THROW(A::byteCount({std::int64_t(1) << 40, std::int64_t(1) << 40}, DataType::float32), std::logic_error);
    EXPECT_THROW(A::byteCount({-1}, DataType::float32), std::logic_error);
}

TEST(KokoroAneArraysTest, AllocatedArraysAreZeroedAlignedAndDense) {
    for (const auto mode : {A::AllocationMode::slack, A::AllocationMode::guard, A::AllocationMode::exact}) {
        const auto array = A::allocate({2, 3, 5}, DataType::float32, mode);
        // Strides count elements, not bytes: a step in the first dimension skips 3 * 5 = 15.
        EXPECT_EQ(array->strides(), (std::vector<std::int64_t>{15, 5, 1}));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array->dataPointer()) % 64, 0u);
        for (std::int64_t i = 0; i < array->count(); ++i) ASSERT_EQ(array->value(i), 0.0);
        array->data<float>()[29] = 1.0f;  // the last element is writable in every mode
    }
    // The guarded data ends within 63 bytes of the inaccessible page.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto guarded = A::allocate({1000}, DataType::float32, A::AllocationMode::guard);
    const auto end = reinterpret_cast<std::uintptr_t>(guarded->dataPointer()) + 4000;
    // Distance from the end of the data to the next page boundary; the outer modulo turns an end
    // exactly on the boundary into 0 instead of a full page.
    EXPECT_LT((page - end % page) % page, 64u);
    // An empty shape is a scalar: the product over no dimensions is 1.
    const auto scalar = A::allocate({}, DataType::int32, A::AllocationMode::exact);
    EXPECT_EQ(scalar->count(), 1);
    EXPECT_EQ(A::allocate({2}, DataType::int64, A::AllocationMode::slack)->dataType(), DataType::int64);
}

TEST(KokoroAneArraysTest, FillAndConvert) {
    // All four values are exact in float16, 65504 being its largest finite value, so the round
    // trips can be compared with plain equality.
    const std::vector<float> values{0.5f, -1.25f, 3.0f, 65504.0f};
    const auto half = A::float16({2, 2}, values);
    EXPECT_EQ(half->dataType(), DataType::float16);
    EXPECT_EQ(A::floats(*half), values);
    const auto single = A::float32({4}, *half);
    EXPECT_EQ(A::floats(*single), values);
    EXPECT_EQ(A::floats(*A::float16({1, 4}, *single)), values);
    const std::vector<std::int32_t> ids{0, 7, 0};
    EXPECT_EQ(A::int32({1, 3}, ids)->data<std::int32_t>()[1], 7);
    // From an int32 source the element path converts each value.
    EXPECT_EQ(A::floats(*A::float32({3}, *A::int32({3}, ids))), (std::vector<float>{0, 7, 0}));
    // The element count must match the shape: four values fit neither five places here nor three
    // below.
    EXPECT_THROW(A::float32({5}, values), std::logic_error);
    EXPECT_THROW(A::float16({3}, *single), std::logic_error);
}

TEST(KokoroAneArraysTest, PaddedSourcesCopyElementByElement) {
    // Rows padded to 4 elements: [[1, 2, 3, pad], [4, 5, 6, pad]].
    MultiArray padded({2, 3}, DataType::float32, {4, 1});
    // The index counts logical elements. Element 3 lies at offset 4, so a block copy of six floats
    // would pick up the padding after the first row.
    for (std::int64_t i = 0; i < 6; ++i) padded.setValue(i, double(i + 1));
    EXPECT_FALSE(A::isContiguous(padded));
    EXPECT_EQ(A::floats(*A::float16({6}, padded)), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // The strides 99 and 7 belong to dimensions of size 1, which are never stepped along, so the
    // array still counts as contiguous.
    MultiArray oddStrides({1, 3, 1}, DataType::float32, {99, 1, 7});
    EXPECT_TRUE(A::isContiguous(oddStrides));
}

}  // namespace
}  // namespace ombrisonic
