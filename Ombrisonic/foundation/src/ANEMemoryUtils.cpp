/*
 * Lays out, allocates, views and copies arrays whose innermost rows may be padded to a multiple of
 * aneTileSize. calculateOptimalStrides sets the layout for createAlignedArray, and for
 * createZeroCopyView when the caller gives no strides. Since rows can be padded, the copy and
 * conversion functions go through strides or storageOffset unless the layouts allow one block.
 * Strides and offsets count elements; getElementSize turns them into bytes.
 */
#include "ombrisonic/foundation/ANEMemoryUtils.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/ml/Float16.h"

namespace ombrisonic::ANEMemoryUtils {

using platform::ml::DataType;
using platform::ml::MultiArray;

namespace {

const char* describe(ANEMemoryError::Code code) {
    switch (code) {
        case ANEMemoryError::Code::allocationFailed: return "Failed to allocate ANE-aligned memory.";
        case ANEMemoryError::Code::invalidShape: return "Invalid shape for ANE-aligned array.";
        case ANEMemoryError::Code::unsupportedDataType:
            return "Unsupported MLMultiArray data type for ANE memory operation.";
        case ANEMemoryError::Code::invalidArrayBounds: return "Array bounds exceeded for zero-copy view.";
    }
    return "Unknown ANE memory error.";
}

// Saturates instead of overflowing: an absurd shape then fails to allocate.
std::int64_t multiply(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    // createAlignedArray tests for exactly this value, so the two must agree on the marker.
    if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<std::int64_t>::max();
    return product;
}

// Calls row(source offset, destination offset) for each innermost row, the
// last outer index varying fastest.
template <typename Row>
void forEachRow(const std::vector<std::int64_t>& shape, const std::vector<std::int64_t>& sourceStrides,
                const std::vector<std::int64_t>& destinationStrides, Row&& row) {
    // Needs a non-empty shape, or the subtraction wraps, and extents of at least 1, because row
    // runs before any extent is checked. With one dimension outer is 0 and row runs once, at
    // offsets 0 and 0.
    const std::size_t outer = shape.size() - 1;
    std::vector<std::int64_t> index(outer, 0);
    for (;;) {
        std::int64_t from = 0;
        std::int64_t to = 0;
        for (std::size_t d = 0; d < outer; ++d) {
            from += index[d] * sourceStrides[d];
            to += index[d] * destinationStrides[d];
        }
        row(from, to);
        // Counts like an odometer: for shape {2, 3, 4} the index runs (0,0), (0,1), (0,2), (1,0),
        // (1,1), (1,2). The next step wraps both places, d reaches 0 and the walk ends after six
        // rows.
        for (std::size_t d = outer;;) {
            if (d == 0) return;
            --d;
            if (++index[d] < shape[d]) break;
            index[d] = 0;
        }
    }
}

}  // namespace

ANEMemoryError::ANEMemoryError(Code code) : std::runtime_error(describe(code)), code_(code) {}

std::vector<std::int64_t> calculateOptimalStrides(const std::vector<std::int64_t>& shape) {
    if (shape.empty()) return {};
    std::vector<std::int64_t> strides(shape.size(), 1);
    const std::int64_t last = shape.back();
    std::int64_t padded = last % aneTileSize == 0 ? last : (last / aneTileSize + 1) * aneTileSize;
    // The innermost stride stays 1 and the padding goes into the outer ones. With a tile of 16,
    // shape {2, 3, 20} pads 20 to 32 and gives strides {96, 32, 1}. The test-then-decrement form
    // lets the unsigned index stop after 0.
    for (std::size_t i = shape.size() - 1; i-- > 0;) {
        strides[i] = padded;
        padded = multiply(padded, shape[i]);
    }
    return strides;
}

std::shared_ptr<MultiArray> createAlignedArray(const std::vector<std::int64_t>& shape, DataType dataType,
                                               bool zeroClear) {
    auto strides = calculateOptimalStrides(shape);
    const auto elementBytes = static_cast<std::int64_t>(getElementSize(dataType));
    // The outermost stride times its extent spans the whole block, row padding included: strides
    // {96, 32, 1} for shape {2, 3, 20} need 192 elements, or 768 bytes as float32.
    const std::int64_t bytes = shape.empty() ? 0 : multiply(multiply(strides[0], shape[0]), elementBytes);
    if (bytes == std::numeric_limits<std::int64_t>::max()) throw ANEMemoryError(ANEMemoryError::Code::allocationFailed);
    const auto alignment = static_cast<std::int64_t>(aneAlignment);
    // Rounds up to whole alignment units; an empty shape or a zero extent still gets one unit, so
    // there is a real block to point at.
    const std::int64_t size = bytes <= 0 ? alignment : (bytes + alignment - 1) / alignment * alignment;

    if (zeroClear) {
        // calloc hands large blocks over as fresh zero pages, so nothing is
        // written (or faulted in) until the array is used; the block is
        // over-allocated and the array starts at its first aligned byte.
        void* block = std::calloc(static_cast<std::size_t>(size) + aneAlignment, 1);
        if (block == nullptr) throw ANEMemoryError(ANEMemoryError::Code::allocationFailed);
        const auto address = reinterpret_cast<std::uintptr_t>(block);
        // Rounding up skips at most aneAlignment - 1 bytes, which the extra aneAlignment bytes of
        // the block cover.
        void* memory = reinterpret_cast<void*>((address + aneAlignment - 1) / aneAlignment * aneAlignment);
        try {
            // The deleter captures block because free needs the pointer calloc returned, not the
            // aligned address inside it.
            return std::make_shared<MultiArray>(memory, shape, dataType, std::move(strides),
                                                [block](void*) { std::free(block); });
        } catch (...) {
            std::free(block);  // the array never took it over
            throw;
        }
    }
    void* memory = nullptr;
    // The contents are left uninitialized here, so the caller must write each element before
    // reading it. The returned address is already aligned and can be freed directly.
    if (posix_memalign(&memory, aneAlignment, static_cast<std::size_t>(size)) != 0 || memory == nullptr) {
        throw ANEMemoryError(ANEMemoryError::Code::allocationFailed);
    }
    try {
        return std::make_shared<MultiArray>(memory, shape, dataType, std::move(strides),
                                            [](void* p) { std::free(p); });
    } catch (...) {
        std::free(memory);  // the array never took it over
        throw;
    }
}

std::shared_ptr<MultiArray> createZeroCopyView(const MultiArray& source, std::int64_t offset,
                                               const std::vector<std::int64_t>& shape,
                                               const std::optional<std::vector<std::int64_t>>& strides) {
    // Without explicit strides the view gets the padded layout for its own shape; the strides of
    // the source are not taken over.
    auto viewStrides = strides ? *strides : calculateOptimalStrides(shape);
    const std::int64_t needed = shape.empty() || viewStrides.empty() ? 0 : multiply(viewStrides[0], shape[0]);
    // A source of shape {4, 20} with strides {32, 1} offers 128 elements. A view of shape {2, 20}
    // with the same strides needs 64, so offsets 0 to 64 are accepted.
    const std::int64_t available = source.shape().empty() ? 0 : source.strides()[0] * source.shape()[0];
    // Compared in elements: the element size is common to both sides.
    if (offset < 0 || needed > available - offset) throw ANEMemoryError(ANEMemoryError::Code::invalidShape);
    auto* start = static_cast<std::byte*>(source.dataPointer()) +
                  static_cast<std::size_t>(offset) * getElementSize(source.dataType());
    // The view gets a bare pointer and nothing that keeps the source alive, so the source's
    // storage must outlive it.
    return std::make_shared<MultiArray>(start, shape, source.dataType(), std::move(viewStrides));
}

std::shared_ptr<MultiArray> convertToFloat16(const MultiArray& array) {
    if (array.dataType() != DataType::float32) throw ANEMemoryError(ANEMemoryError::Code::unsupportedDataType);
    // Zeroing is skipped because every element is written below; any padding between rows stays
    // unset.
    auto result = createAlignedArray(array.shape(), DataType::float16, false);
    const auto* source = static_cast<const float*>(array.dataPointer());
    auto* destination = static_cast<std::uint16_t*>(result->dataPointer());
    // One linear pass is right only when neither side has gaps. The result can have padded rows
    // even when the input has none.
    if (array.isContiguous() && result->isContiguous()) {
        platform::ml::convertFloatToFloat16(source, destination, static_cast<std::size_t>(array.count()));
        return result;
    }
    for (std::int64_t i = 0; i < array.count(); ++i) {
        // i is the logical index; each array maps it to its own storage position.
        destination[result->storageOffset(i)] = platform::ml::floatToFloat16(source[array.storageOffset(i)]);
    }
    return result;
}

void strideAwareCopy(const MultiArray& source, MultiArray& destination) {
    if (source.shape() != destination.shape()) throw ANEMemoryError(ANEMemoryError::Code::invalidShape);
    if (source.dataType() != destination.dataType()) {
        throw ANEMemoryError(ANEMemoryError::Code::unsupportedDataType);
    }
    const auto& shape = source.shape();
    // forEachRow relies on this exit, since it can handle neither an empty shape nor a zero
    // extent.
    if (shape.empty() || source.count() == 0) return;
    const std::size_t size = getElementSize(source.dataType());
    const auto* from = static_cast<const std::byte*>(source.dataPointer());
    auto* to = static_cast<std::byte*>(destination.dataPointer());

    if (source.strides() == destination.strides()) {
        // Equal strides mean equal layouts, so one block is moved with its padding: shape {2, 20}
        // with strides {32, 1} moves 64 elements for 40 values.
        std::memmove(to, from, static_cast<std::size_t>(source.strides()[0] * shape[0]) * size);
        return;
    }
    const std::int64_t rowLength = shape.back();
    const std::int64_t fromStep = source.strides().back();
    const std::int64_t toStep = destination.strides().back();
    forEachRow(shape, source.strides(), destination.strides(), [&](std::int64_t fromRow, std::int64_t toRow) {
        // A row can move as one piece only if its elements are adjacent on both sides; otherwise
        // each element is moved by its own step.
        if (fromStep == 1 && toStep == 1) {
            std::memmove(to + static_cast<std::size_t>(toRow) * size, from + static_cast<std::size_t>(fromRow) * size,
                         static_cast<std::size_t>(rowLength) * size);
            return;
        }
        for (std::int64_t i = 0; i < rowLength; ++i) {
            std::memmove(to + static_cast<std::size_t>(toRow + i * toStep) * size,
                         from + static_cast<std::size_t>(fromRow + i * fromStep) * size, size);
        }
    });
}

std::size_t getElementSize(DataType dataType) noexcept {
    switch (dataType) {
        case DataType::float16: return 2;
        case DataType::float64:
        case DataType::int64: return 8;
        case DataType::float32:
        case DataType::int32: return 4;
    }
    // Reached only for a value outside the enumerators listed above.
    return 4;
}

}  // namespace ombrisonic::ANEMemoryUtils
