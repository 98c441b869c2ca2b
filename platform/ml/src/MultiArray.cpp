/*
 * Stores a strided, typed, multi-dimensional array and reads or writes its elements as doubles.
 * Constructors validate type, shape and strides, then either allocate zeroed memory or adopt a
 * caller's pointer with its deallocator. Element access goes in two steps: a flat index or an
 * index list is checked and turned into a storage offset, then readAt or writeAt converts the
 * element at that offset. Strides and offsets count elements, not bytes.
 */
#include "platform/ml/MultiArray.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/ml/Float16.h"

namespace platform::ml {

namespace {

// Refusing negative strides keeps offset 0 the lowest one, which the size computation in
// storageByteLength() relies on. A stride of 0 is accepted.
void checkShape(const std::vector<std::int64_t>& shape, const std::vector<std::int64_t>& strides) {
    if (strides.size() != shape.size()) {
        throw ModelError(ModelError::Code::invalidArray,
                         fmt::format("Multi-array has {} dimensions but {} strides", shape.size(), strides.size()));
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] < 0 || strides[i] < 0) {
            throw ModelError(ModelError::Code::invalidArray,
                             fmt::format("Multi-array shape [{}] with strides [{}] has a negative entry",
                                         fmt::join(shape, ", "), fmt::join(strides, ", ")));
        }
    }
}

std::int64_t productOf(const std::vector<std::int64_t>& shape) {
    std::int64_t count = 1;
    for (std::int64_t d : shape) {
        // Dividing first detects overflow without causing it: for {2^32, 2^31} the count 2^32
        // exceeds max / 2^31, which is 2^32 - 1. An empty shape leaves the count at 1, a single
        // scalar element.
        if (d != 0 && count > std::numeric_limits<std::int64_t>::max() / d) {
            throw ModelError(ModelError::Code::invalidArray,
                             fmt::format("Multi-array shape [{}] is too large", fmt::join(shape, ", ")));
        }
        count *= d;
    }
    return count;
}

}  // namespace

std::string shapeText(std::span<const std::int64_t> shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (i > 0) text += ", ";
        text += shape[i] < 0 ? std::string("?") : std::to_string(shape[i]);
    }
    return text + "]";
}

std::vector<std::int64_t> denseStrides(std::span<const std::int64_t> shape) {
    std::vector<std::int64_t> strides(shape.size(), 1);
    std::int64_t step = 1;
    for (std::size_t i = shape.size(); i-- > 0;) {
        strides[i] = step;
        // Row-major order, last dimension fastest: {2, 3, 4} gives {12, 4, 1}. A zero size counts
        // as 1 so the outer strides do not collapse to 0: {2, 0, 4} gives {4, 4, 1}.
        step *= std::max<std::int64_t>(shape[i], 1);
    }
    return strides;
}

MultiArray::MultiArray(std::vector<std::int64_t> shape, DataType dataType)
    : MultiArray(shape, dataType, denseStrides(shape)) {}

MultiArray::MultiArray(std::vector<std::int64_t> shape, DataType dataType, std::vector<std::int64_t> strides)
    : shape_(std::move(shape)), strides_(std::move(strides)), dataType_(dataType) {
    if (!isValidDataType(rawValue(dataType_))) {
        throw ModelError(ModelError::Code::invalidArray,
                         fmt::format("Unsupported multi-array data type {}", rawValue(dataType_)));
    }
    checkShape(shape_, strides_);
    // Must come before storageByteLength(), which returns 0 while count_ is 0.
    count_ = productOf(shape_);
    // An empty array still gets one block, so data_ is not null.
    const std::size_t bytes = std::max<std::size_t>(storageByteLength(), 1);
    // aligned_alloc expects a size that is a multiple of the alignment, so round up.
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    data_ = std::aligned_alloc(alignment, rounded);
    if (data_ == nullptr) throw std::bad_alloc();
    std::memset(data_, 0, rounded);
    deallocator_ = [](void* p) { std::free(p); };
}

// Wraps existing storage without copying or clearing it. The memory must reach the highest offset
// that shape and strides produce, because its length cannot be checked here. A null pointer is
// accepted for an array with no elements.
MultiArray::MultiArray(void* dataPointer, std::vector<std::int64_t> shape, DataType dataType,
                       std::vector<std::int64_t> strides, Deallocator deallocator)
    : shape_(std::move(shape)), strides_(std::move(strides)), dataType_(dataType), data_(dataPointer) {
    if (!isValidDataType(rawValue(dataType_))) {
        throw ModelError(ModelError::Code::invalidArray,
                         fmt::format("Unsupported multi-array data type {}", rawValue(dataType_)));
    }
    checkShape(shape_, strides_);
    count_ = productOf(shape_);
    if (data_ == nullptr && count_ > 0) {
        throw ModelError(ModelError::Code::invalidArray, "Multi-array storage pointer is null");
    }
    // Taken last: if a check above throws, the caller still owns the memory.
    deallocator_ = std::move(deallocator);
}

MultiArray::~MultiArray() {
    // An empty deallocator means the memory is only borrowed and stays with the caller.
    if (deallocator_) deallocator_(data_);
}

// Shape {2, 3} with strides {4, 1} has its last element at offset 5 or 6 by hand count: span is 1
// + 4 + 2 = 7, while outer is 2 * 4 = 8. The larger value wins, so the padding after the last row
// is included and float32 needs 32 bytes.
std::size_t MultiArray::storageByteLength() const noexcept {
    if (count_ == 0) return 0;
    std::int64_t span = 1;     // last element offset + 1
    std::int64_t outer = 1;    // widest dimension * stride, which counts padding
    for (std::size_t i = 0; i < shape_.size(); ++i) {
        span += (shape_[i] - 1) * strides_[i];
        outer = std::max(outer, shape_[i] * strides_[i]);
    }
    return static_cast<std::size_t>(std::max(span, outer)) * elementSize(dataType_);
}

bool MultiArray::isContiguous() const noexcept {
    if (count_ == 0) return true;
    std::int64_t step = 1;
    for (std::size_t i = shape_.size(); i-- > 0;) {
        // A dimension of size 1 is only ever indexed with 0, so its stride does not matter: {2, 1,
        // 3} with strides {3, 99, 1} is contiguous.
        if (shape_[i] != 1 && strides_[i] != step) return false;
        step *= shape_[i];
    }
    return true;
}

std::int64_t MultiArray::storageOffset(std::int64_t flatIndex) const {
    if (flatIndex < 0 || flatIndex >= count_) {
        throw ModelError(ModelError::Code::indexOutOfRange,
                         fmt::format("Index {} is outside a multi-array of {} elements", flatIndex, count_));
    }
    std::int64_t offset = 0;
    for (std::size_t i = shape_.size(); i-- > 0;) {
        // Peels off one index per dimension, last first. Flat index 4 in shape {2, 3} with strides
        // {4, 1} gives 1 * 1, then 1 * 4, so offset 5. No size can be 0 here, since the range
        // check refuses every index of an empty array.
        offset += (flatIndex % shape_[i]) * strides_[i];
        flatIndex /= shape_[i];
    }
    return offset;
}

double MultiArray::value(std::int64_t flatIndex) const { return readAt(storageOffset(flatIndex)); }

void MultiArray::setValue(std::int64_t flatIndex, double v) { writeAt(storageOffset(flatIndex), v); }

namespace {

std::int64_t offsetOf(std::span<const std::int64_t> indices, const std::vector<std::int64_t>& shape,
                      const std::vector<std::int64_t>& strides) {
    // The loop below reads indices up to the rank of the shape, so the counts must match first.
    if (indices.size() != shape.size()) {
        throw ModelError(ModelError::Code::indexOutOfRange,
                         fmt::format("{} indices for a multi-array of {} dimensions", indices.size(), shape.size()));
    }
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (indices[i] < 0 || indices[i] >= shape[i]) {
            throw ModelError(ModelError::Code::indexOutOfRange,
                             fmt::format("Index [{}] is outside shape [{}]", fmt::join(indices, ", "),
                                         fmt::join(shape, ", ")));
        }
        offset += indices[i] * strides[i];
    }
    return offset;
}

}  // namespace

double MultiArray::value(std::span<const std::int64_t> indices) const {
    return readAt(offsetOf(indices, shape_, strides_));
}

void MultiArray::setValue(std::span<const std::int64_t> indices, double v) {
    writeAt(offsetOf(indices, shape_, strides_), v);
}

// Does no bounds check; the value() overloads pass offsets that storageOffset or offsetOf has
// already checked.
double MultiArray::readAt(std::int64_t offset) const noexcept {
    switch (dataType_) {
        case DataType::float16: return float16ToFloat(static_cast<const std::uint16_t*>(data_)[offset]);
        case DataType::float32: return static_cast<const float*>(data_)[offset];
        case DataType::float64: return static_cast<const double*>(data_)[offset];
        case DataType::int32: return static_cast<const std::int32_t*>(data_)[offset];
        // A double holds integers exactly only up to 2^53, so larger int64 values may come back
        // rounded.
        case DataType::int64: return static_cast<double>(static_cast<const std::int64_t*>(data_)[offset]);
    }
    return 0;
}

void MultiArray::writeAt(std::int64_t offset, double v) noexcept {
    switch (dataType_) {
        case DataType::float16:
            static_cast<std::uint16_t*>(data_)[offset] = floatToFloat16(static_cast<float>(v));
            return;
        case DataType::float32: static_cast<float*>(data_)[offset] = static_cast<float>(v); return;
        case DataType::float64: static_cast<double*>(data_)[offset] = v; return;
        // A plain cast of a double outside the integer's range is undefined behaviour, hence the
        // helper for both integer types.
        case DataType::int32: static_cast<std::int32_t*>(data_)[offset] = saturatingInteger<std::int32_t>(v); return;
        case DataType::int64: static_cast<std::int64_t*>(data_)[offset] = saturatingInteger<std::int64_t>(v); return;
    }
}

void MultiArray::checkElementType(DataType expected) const {
    if (expected != dataType_) {
        throw ModelError(ModelError::Code::invalidArray,
                         fmt::format("Multi-array holds {}, not {}", dataTypeName(dataType_), dataTypeName(expected)));
    }
}

std::string MultiArray::describe() const {
    return fmt::format("{} [{}]", dataTypeName(dataType_), fmt::join(shape_, ", "));
}

}  // namespace platform::ml
