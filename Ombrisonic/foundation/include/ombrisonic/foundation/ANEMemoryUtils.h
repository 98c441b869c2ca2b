#pragma once
// Multi-array memory for model inputs: 64-byte aligned storage with rows
// padded to 16 elements, views into existing storage, stride-aware copies,
// float16 conversion, and fill/copy operations on arrays.
// Stateless: every function may be called from any thread; none guards the
// contents of the arrays it is given.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/ml/DataType.h"
#include "platform/ml/MultiArray.h"

namespace ombrisonic {

namespace ANEMemoryUtils {

inline constexpr std::size_t aneAlignment = 64;  // bytes
inline constexpr std::int64_t aneTileSize = 16;  // elements

class ANEMemoryError : public std::runtime_error {
public:
    enum class Code { allocationFailed, invalidShape, unsupportedDataType, invalidArrayBounds };

    // what() is the case's fixed description.
    explicit ANEMemoryError(Code code);

    Code code() const noexcept { return code_; }
    bool operator==(const ANEMemoryError& other) const noexcept { return code_ == other.code_; }

private:
    Code code_;
};

// Innermost stride 1; the innermost extent rounded up to a multiple of 16 is
// the stride of the next dimension out, and each outer one packs on top:
// [2, 3, 20] -> [96, 32, 1]; [10] -> [1]; [] -> [].
std::vector<std::int64_t> calculateOptimalStrides(const std::vector<std::int64_t>& shape);

// An array laid out with calculateOptimalStrides over 64-byte aligned storage
// of stride[0] * shape[0] elements rounded up to 64 bytes (64 at least), freed
// with the array. Throws ANEMemoryError(allocationFailed), or
// platform::ml::ModelError unchanged for a shape the array type rejects.
std::shared_ptr<platform::ml::MultiArray> createAlignedArray(const std::vector<std::int64_t>& shape,
                                                             platform::ml::DataType dataType, bool zeroClear);

// A view of source's storage from element offset on, with the given strides
// or, when absent, calculateOptimalStrides(shape). The view owns nothing: the
// caller keeps source alive while the view is used. Throws
// ANEMemoryError(invalidShape) when the view would reach beyond the source
// (or the offset is negative), platform::ml::ModelError for bad strides.
std::shared_ptr<platform::ml::MultiArray> createZeroCopyView(const platform::ml::MultiArray& source,
                                                             std::int64_t offset,
                                                             const std::vector<std::int64_t>& shape,
                                                             const std::optional<std::vector<std::int64_t>>& strides =
                                                                 std::nullopt);

// A new aligned float16 array (storage not cleared) with the source's shape;
// element i of the source (row-major) becomes element i of the result, padding
// included. Throws ANEMemoryError(unsupportedDataType) for anything but float32.
std::shared_ptr<platform::ml::MultiArray> convertToFloat16(const platform::ml::MultiArray& array);

// Copies source into destination; both must have the same shape and data type
// (else ANEMemoryError invalidShape / unsupportedDataType). Equal strides copy
// one block; otherwise row by row. An empty shape copies nothing.
void strideAwareCopy(const platform::ml::MultiArray& source, platform::ml::MultiArray& destination);

// float16 2, float64 and int64 8, float32 and int32 4 bytes.
std::size_t getElementSize(platform::ml::DataType dataType) noexcept;

}  // namespace ANEMemoryUtils

// Operations on a multi-array itself.
namespace MLMultiArray {

// Sets every element to value. Dense storage is written directly (cleared for
// 0; int32, float32 and float64 filled); anything else element by element.
void fill(platform::ml::MultiArray& array, double value);

// Copies source into receiver: one move when type, shape and strides agree and
// the receiver is dense, else element by element over the receiver's count.
// Throws platform::ml::ModelError(indexOutOfRange), before writing anything,
// when the source has fewer elements than the receiver.
void copyContents(platform::ml::MultiArray& receiver, const platform::ml::MultiArray& source);

// Touches the first and last element (a no-op for an empty array).
void prefetchToNeuralEngine(const platform::ml::MultiArray& array);

}  // namespace MLMultiArray

}  // namespace ombrisonic
