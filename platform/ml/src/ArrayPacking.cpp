/*
 * Copies elements between a strided array and one dense row-major buffer, in either direction.
 * Both copies are a single memcpy when the array is contiguous; otherwise they share a row walker
 * that yields the storage offset and number of each innermost row, from which the dense position
 * follows. Elements move as raw bytes, so no code here depends on the element type. A separate
 * test compares the byte ranges two arrays span.
 */
#include "ArrayPacking.h"

#include <cstring>
#include <functional>
#include <vector>

namespace platform::ml::detail {

namespace {

// Calls row(storageOffset of the row's first element, flat row index) for each
// innermost row, outer indices in row-major order.
void forEachRow(const MultiArray& array, const std::function<void(std::int64_t, std::int64_t)>& row) {
    const auto& shape = array.shape();
    const auto& strides = array.strides();
    // An empty array must leave here: a last dimension of 0 would otherwise be the divisor in the
    // row count below.
    if (array.count() == 0) return;
    if (shape.empty()) {
        row(0, 0);
        return;
    }
    const std::size_t outerRank = shape.size() - 1;
    std::vector<std::int64_t> index(outerRank, 0);
    const std::int64_t rows = array.count() / shape.back();
    std::int64_t offset = 0;
    for (std::int64_t r = 0; r < rows; ++r) {
        row(offset, r);
        // Advance the outer index, last dimension fastest.
        for (std::size_t d = outerRank; d-- > 0;) {
            // Works like an odometer: shape [2,2,3] with strides [8,4,1] yields offsets 0, 4, 8,
            // 12. After the second row, dimension 1 reaches its size, gives back 4 * 2 and lets
            // dimension 0 add 8.
            offset += strides[d];
            if (++index[d] < shape[d]) break;
            offset -= strides[d] * shape[d];
            index[d] = 0;
        }
    }
}

}  // namespace

void packDense(const MultiArray& array, void* dense) {
    const std::size_t size = elementSize(array.dataType());
    if (array.count() == 0) return;
    if (array.isContiguous()) {
        std::memcpy(dense, array.dataPointer(), static_cast<std::size_t>(array.count()) * size);
        return;
    }
    const auto* source = static_cast<const std::byte*>(array.dataPointer());
    auto* target = static_cast<std::byte*>(dense);
    const std::int64_t rowLength = array.shape().empty() ? 1 : array.shape().back();
    const std::int64_t step = array.shape().empty() ? 1 : array.strides().back();
    forEachRow(array, [&](std::int64_t offset, std::int64_t r) {
        // Dense rows follow each other without gaps, so row r starts at r * rowLength whatever the
        // strides: row 2 of length 3 at element 6.
        std::byte* out = target + static_cast<std::size_t>(r * rowLength) * size;
        if (step == 1) {
            std::memcpy(out, source + static_cast<std::size_t>(offset) * size, static_cast<std::size_t>(rowLength) * size);
            return;
        }
        for (std::int64_t i = 0; i < rowLength; ++i) {
            std::memcpy(out + static_cast<std::size_t>(i) * size,
                        source + static_cast<std::size_t>(offset + i * step) * size, size);
        }
    });
}

void unpackDense(const void* dense, MultiArray& array) {
    const std::size_t size = elementSize(array.dataType());
    if (array.count() == 0) return;
    if (array.isContiguous()) {
        std::memcpy(array.dataPointer(), dense, static_cast<std::size_t>(array.count()) * size);
        return;
    }
    const auto* source = static_cast<const std::byte*>(dense);
    auto* target = static_cast<std::byte*>(array.dataPointer());
    const std::int64_t rowLength = array.shape().empty() ? 1 : array.shape().back();
    const std::int64_t step = array.shape().empty() ? 1 : array.strides().back();
    forEachRow(array, [&](std::int64_t offset, std::int64_t r) {
        const std::byte* in = source + static_cast<std::size_t>(r * rowLength) * size;
        if (step == 1) {
            // Writes only the row's own elements; padding between rows keeps its old bytes.
            std::memcpy(target + static_cast<std::size_t>(offset) * size, in, static_cast<std::size_t>(rowLength) * size);
            return;
        }
        for (std::int64_t i = 0; i < rowLength; ++i) {
            std::memcpy(target + static_cast<std::size_t>(offset + i * step) * size,
                        in + static_cast<std::size_t>(i) * size, size);
        }
    });
}

bool storageOverlaps(const MultiArray& a, const MultiArray& b) noexcept {
    const auto aBegin = reinterpret_cast<std::uintptr_t>(a.dataPointer());
    const auto bBegin = reinterpret_cast<std::uintptr_t>(b.dataPointer());
    const auto aEnd = aBegin + a.storageByteLength();
    const auto bEnd = bBegin + b.storageByteLength();
    // Half-open ranges: storage ending at byte 48 does not overlap storage starting there. The
    // ranges include padding, so two interleaved views count as overlapping even when they share
    // no element.
    return aBegin < bEnd && bBegin < aEnd;
}

}  // namespace platform::ml::detail
