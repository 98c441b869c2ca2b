#pragma once
// An n-dimensional array of numbers: shape, strides (in elements, padded
// strides allowed) and storage that is either owned or borrowed.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "platform/ml/DataType.h"
#include "platform/ml/ModelError.h"

namespace platform::ml {

// Row-major strides of a dense array of this shape ([2,3,4] -> [12,4,1]).
std::vector<std::int64_t> denseStrides(std::span<const std::int64_t> shape);

// A shape as messages write it: "[1, 1024, 188]"; a symbolic (negative)
// dimension prints as "?".
std::string shapeText(std::span<const std::int64_t> shape);

// A number as an integer element stores it: truncated toward zero, saturated
// at the type's range, NaN as 0. For reading counts out of model outputs.
template <typename Int>
Int saturatingInteger(double value) noexcept {
    if (std::isnan(value)) return 0;
    // 2^63 and 2^31 are exact doubles; anything at or beyond the top saturates.
    constexpr double top = static_cast<double>(std::numeric_limits<Int>::max()) + 1.0;
    if (value >= top) return std::numeric_limits<Int>::max();
    if (value <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    return static_cast<Int>(value);
}

// Reference type: share it through std::shared_ptr<MultiArray>.
// Not synchronised: concurrent reads are fine, a writer needs exclusive use.
class MultiArray {
public:
    using Deallocator = std::function<void(void* dataPointer)>;
    // Owned storage is aligned to this many bytes.
    static constexpr std::size_t alignment = 64;

    // Owned, dense, zero-filled storage. Dimensions must be >= 0; an empty
    // shape is a scalar (count 1). Throws ModelError(invalidArray).
    MultiArray(std::vector<std::int64_t> shape, DataType dataType);

    // Owned, zero-filled storage laid out with the given strides (one per
    // dimension, >= 0), e.g. rows padded to a multiple of 16 elements.
    MultiArray(std::vector<std::int64_t> shape, DataType dataType, std::vector<std::int64_t> strides);

    // Storage the caller provides (not copied). The deallocator, when given,
    // is called once with dataPointer when the array is destroyed; without one
    // the array is a view and the caller keeps the memory alive while it is used.
    MultiArray(void* dataPointer, std::vector<std::int64_t> shape, DataType dataType,
               std::vector<std::int64_t> strides, Deallocator deallocator = {});

    ~MultiArray();
    MultiArray(const MultiArray&) = delete;
    MultiArray& operator=(const MultiArray&) = delete;

    const std::vector<std::int64_t>& shape() const noexcept { return shape_; }
    const std::vector<std::int64_t>& strides() const noexcept { return strides_; }
    DataType dataType() const noexcept { return dataType_; }
    // Product of the shape (1 for a scalar, 0 when a dimension is 0).
    std::int64_t count() const noexcept { return count_; }
    void* dataPointer() const noexcept { return data_; }
    // Bytes from dataPointer to the end of the storage the layout spans:
    // max(shape[i] * strides[i]) * element size (element size for a scalar,
    // 0 for an empty array). Equals count * element size exactly when dense.
    std::size_t storageByteLength() const noexcept;
    // Strides are the row-major strides of the shape (ignoring dimensions of size 1).
    bool isContiguous() const noexcept;
    // True unless this is a deallocator-less view of someone else's memory.
    bool ownsStorage() const noexcept { return static_cast<bool>(deallocator_); }

    // Element at a flat index, 0 ... count-1 in row-major order of the shape
    // (strides applied), converted to or from double. Integer targets
    // truncate toward zero and saturate; NaN stores 0. Float16 converts exactly.
    // Throws ModelError(indexOutOfRange).
    double value(std::int64_t flatIndex) const;
    void setValue(std::int64_t flatIndex, double value);
    // Element at one index per dimension.
    double value(std::span<const std::int64_t> indices) const;
    void setValue(std::span<const std::int64_t> indices, double value);
    double value(std::initializer_list<std::int64_t> indices) const {
        return value(std::span<const std::int64_t>(indices.begin(), indices.size()));
    }
    void setValue(std::initializer_list<std::int64_t> indices, double v) {
        setValue(std::span<const std::int64_t>(indices.begin(), indices.size()), v);
    }

    // Typed storage: float (float32), double (float64), std::int32_t,
    // std::int64_t, std::uint16_t (float16 bits). Index it with strides().
    // Throws ModelError(invalidArray) when T does not match dataType().
    template <typename T>
    T* data() const {
        checkElementType(typeFor<T>());
        return static_cast<T*>(data_);
    }

    // Storage offset (in elements) of a flat row-major index.
    std::int64_t storageOffset(std::int64_t flatIndex) const;

    // "float32 [1, 80, 3000]" for messages.
    std::string describe() const;

private:
    template <typename T>
    static constexpr DataType typeFor();
    void checkElementType(DataType expected) const;
    double readAt(std::int64_t offset) const noexcept;
    void writeAt(std::int64_t offset, double v) noexcept;

    std::vector<std::int64_t> shape_;
    std::vector<std::int64_t> strides_;
    DataType dataType_;
    std::int64_t count_ = 0;
    void* data_ = nullptr;
    Deallocator deallocator_;
};

template <> constexpr DataType MultiArray::typeFor<float>() { return DataType::float32; }
template <> constexpr DataType MultiArray::typeFor<double>() { return DataType::float64; }
template <> constexpr DataType MultiArray::typeFor<std::int32_t>() { return DataType::int32; }
template <> constexpr DataType MultiArray::typeFor<std::int64_t>() { return DataType::int64; }
template <> constexpr DataType MultiArray::typeFor<std::uint16_t>() { return DataType::float16; }

}  // namespace platform::ml
