/*
 * Builds dense arrays from spans or from other arrays and turns arrays back into plain vectors.
 * The builders first check that the number of values matches the shape, then allocate in one
 * process-wide mode, then copy or convert. Strided arrays cannot be copied as one block, so
 * contiguity decides between a bulk transfer and a walk by element. Sizes are computed and bounded
 * before memory is requested, and the layout arithmetic is separate from the allocators that use
 * it.
 */
#include "ombrisonic/tts/kokoro/KokoroAneArrays.h"

#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/g2p/KokoroAneError.h"
#include "platform/ml/Float16.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace ombrisonic::KokoroAneArrays {
namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;

// Types whose buffers are laid out here. For other types allocate() falls back on MultiArray's own
// constructor, and the allocation mode has no effect.
bool isManagedType(DataType type) {
    return type == DataType::float16 || type == DataType::float32 || type == DataType::int32 ||
           type == DataType::float64;
}

// An empty shape gives 1, the count of a scalar, and a zero dimension gives 0. For {2, 3, 4} the
// running product is 2, 6, 24.
std::int64_t elementCountOf(const std::vector<std::int64_t>& shape) {
    std::int64_t count = 1;
    for (const auto d : shape) {
        if (d < 0) throw std::logic_error("negative array dimension");
        // The builtin reports overflow instead of wrapping, so a huge shape cannot turn into a
        // small count and an undersized buffer.
        if (__builtin_mul_overflow(count, d, &count)) throw std::logic_error("array element count overflows");
    }
    return count;
}

// Protects the bulk copies, which take their length from the values while the buffer is sized from
// the shape. Only the totals must agree, so 6 values fit {2, 3} as well as {3, 2}.
void requireCount(std::int64_t have, std::int64_t want) {
    if (have != want) {
        throw std::logic_error("array value count " + std::to_string(have) + " does not match the shape's " +
                               std::to_string(want));
    }
}

// Places the data just before an inaccessible page, so that an access running into that page
// faults at the offending instruction instead of corrupting a neighbour.
std::shared_ptr<MultiArray> allocateGuarded(const std::vector<std::int64_t>& shape, DataType type,
                                            std::size_t bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto layout = bufferLayout(bytes, AllocationMode::guard, page);
    void* base = ::mmap(nullptr, layout.length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        throw KokoroAneError::inputProcessingFailed("guard-page mmap of " + std::to_string(layout.length) +
                                                    " bytes failed");
    }
    auto* bytesBase = static_cast<std::uint8_t*>(base);
    // The last page of the mapping becomes the guard. No array owns the mapping yet, so a failure
    // has to unmap it here.
    if (::mprotect(bytesBase + (layout.length - page), page, PROT_NONE) != 0) {
        ::munmap(base, layout.length);
        throw KokoroAneError::inputProcessingFailed("guard-page mprotect failed");
    }
    const std::size_t length = layout.length;
    try {
        // The data starts at an offset inside the mapping, so the deleter ignores the pointer it
        // is given and unmaps the captured base over its full length.
        return std::make_shared<MultiArray>(bytesBase + layout.dataOffset, shape, type,
                                            platform::ml::denseStrides(shape),
                                            [base, length](void*) { ::munmap(base, length); });
    } catch (...) {
        ::munmap(base, length);
        throw;
    }
}

std::shared_ptr<MultiArray> allocateAligned(const std::vector<std::int64_t>& shape, DataType type,
                                            std::size_t bytes, AllocationMode mode) {
    // Only guard mode reads the page size, so the 4096 does not influence the layouts used here.
    const auto layout = bufferLayout(bytes, mode, 4096);
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (layout.length + MultiArray::alignment - 1) / MultiArray::alignment *
                                MultiArray::alignment;
    void* block = std::aligned_alloc(MultiArray::alignment, rounded);
    if (block == nullptr) throw std::bad_alloc();
    // Heap memory starts with indeterminate content. Clearing the rounded size also covers the
    // slack and matches the zeroed pages that an anonymous mapping supplies in guard mode.
    std::memset(block, 0, rounded);
    try {
        return std::make_shared<MultiArray>(block, shape, type, platform::ml::denseStrides(shape),
                                            [](void* p) { std::free(p); });
    } catch (...) {
        std::free(block);
        throw;
    }
}

}  // namespace

// An unset variable and an unrecognised word both give slack, so a misspelt mode is not reported.
// Case is ignored: "GUARD" selects guard.
AllocationMode parseAllocationMode(const std::optional<std::string>& value) {
    if (!value) return AllocationMode::slack;
    std::string lower = *value;
    // The unsigned char parameter matters because tolower is undefined for negative values other
    // than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "guard") return AllocationMode::guard;
    if (lower == "exact") return AllocationMode::exact;
    return AllocationMode::slack;
}

AllocationMode allocationMode() {
    // The environment is read once, on the first call. Later changes to the variable do not affect
    // the running process.
    static const AllocationMode mode = parseAllocationMode(environmentValue(allocationVariable));
    return mode;
}

// Pure arithmetic: returns the total length to request and the offset of the data within it. Only
// guard mode has a non-zero offset.
BufferLayout bufferLayout(std::size_t bytes, AllocationMode mode, std::size_t pageSize) {
    switch (mode) {
        case AllocationMode::guard: {
            // Rounds up to whole pages, with at least one data page even for zero bytes.
            const std::size_t dataPages = std::max<std::size_t>(1, (bytes + pageSize - 1) / pageSize);
            const std::size_t span = dataPages * pageSize;
            // The data is pushed towards the guard page but its offset stays a multiple of 64.
            // With 100 bytes and 4096-byte pages the length is 8192 and the offset 3968, so the
            // data ends at 4068, 28 bytes before the guard.
            return {(dataPages + 1) * pageSize, (span - bytes) / 64 * 64};
        }
        case AllocationMode::slack: return {std::max<std::size_t>(1, bytes + slackBytes), 0};
        // The floor of 1 keeps the requested length non-zero for an empty array.
        case AllocationMode::exact: return {std::max<std::size_t>(1, bytes), 0};
    }
    return {std::max<std::size_t>(1, bytes), 0};
}

std::size_t byteCount(const std::vector<std::int64_t>& shape, DataType type) {
    const std::int64_t count = elementCountOf(shape);
    std::int64_t bytes = 0;
    // The cap of 2^48 bytes leaves ample headroom, so the rounding and padding added later cannot
    // wrap around.
    if (__builtin_mul_overflow(count, static_cast<std::int64_t>(platform::ml::elementSize(type)), &bytes) ||
        bytes > std::int64_t(1) << 48) {
        throw std::logic_error("array byte size overflows");
    }
    return static_cast<std::size_t>(bytes);
}

std::shared_ptr<MultiArray> allocate(const std::vector<std::int64_t>& shape, DataType type, AllocationMode mode) {
    if (!isManagedType(type)) return std::make_shared<MultiArray>(shape, type);
    const std::size_t bytes = byteCount(shape, type);
    if (mode == AllocationMode::guard) return allocateGuarded(shape, type, bytes);
    return allocateAligned(shape, type, bytes, mode);
}

std::shared_ptr<MultiArray> int32(const std::vector<std::int64_t>& shape, std::span<const std::int32_t> values) {
    requireCount(static_cast<std::int64_t>(values.size()), elementCountOf(shape));
    auto array = allocate(shape, DataType::int32, allocationMode());
    // An empty span may hold a null pointer, which memcpy does not accept even for a length of
    // zero.
    if (!values.empty()) std::memcpy(array->dataPointer(), values.data(), values.size_bytes());
    return array;
}

std::shared_ptr<MultiArray> float16(const std::vector<std::int64_t>& shape, std::span<const float> values) {
    requireCount(static_cast<std::int64_t>(values.size()), elementCountOf(shape));
    auto array = allocate(shape, DataType::float16, allocationMode());
    platform::ml::convertFloatToFloat16(values.data(), array->data<std::uint16_t>(), values.size());
    return array;
}

std::shared_ptr<MultiArray> float32(const std::vector<std::int64_t>& shape, std::span<const float> values) {
    requireCount(static_cast<std::int64_t>(values.size()), elementCountOf(shape));
    auto array = allocate(shape, DataType::float32, allocationMode());
    if (!values.empty()) std::memcpy(array->dataPointer(), values.data(), values.size_bytes());
    return array;
}

// The result takes the given shape, not that of the source, so this can reshape while it converts.
// Only the element totals have to match.
std::shared_ptr<MultiArray> float16(const std::vector<std::int64_t>& shape, const MultiArray& source) {
    const std::int64_t count = elementCountOf(shape);
    requireCount(source.count(), count);
    auto array = allocate(shape, DataType::float16, allocationMode());
    const auto n = static_cast<std::size_t>(count);
    // The bulk paths treat both buffers as one unbroken run. With gaps between rows they would
    // read or write the wrong elements, so strided data goes through the indexed copy.
    if (!isContiguous(source) || !isContiguous(*array)) {
        copyElementwise(source, *array, count);
    } else if (source.dataType() == DataType::float16) {
        if (n != 0) std::memcpy(array->dataPointer(), source.dataPointer(), n * 2);
    } else if (source.dataType() == DataType::float32) {
        platform::ml::convertFloatToFloat16(source.data<float>(), array->data<std::uint16_t>(), n);
    } else {
        copyElementwise(source, *array, count);
    }
    return array;
}

// Mirrors the float16 overload: matching types are copied as bytes, float16 is widened in bulk,
// and the rest goes element by element.
std::shared_ptr<MultiArray> float32(const std::vector<std::int64_t>& shape, const MultiArray& source) {
    const std::int64_t count = elementCountOf(shape);
    requireCount(source.count(), count);
    auto array = allocate(shape, DataType::float32, allocationMode());
    const auto n = static_cast<std::size_t>(count);
    if (!isContiguous(source) || !isContiguous(*array)) {
        copyElementwise(source, *array, count);
    } else if (source.dataType() == DataType::float32) {
        if (n != 0) std::memcpy(array->dataPointer(), source.dataPointer(), n * 4);
    } else if (source.dataType() == DataType::float16) {
        platform::ml::convertFloat16ToFloat(source.data<std::uint16_t>(), array->data<float>(), n);
    } else {
        copyElementwise(source, *array, count);
    }
    return array;
}

std::vector<float> floats(const MultiArray& array) {
    const auto n = static_cast<std::size_t>(array.count());
    std::vector<float> out(n);
    if (isContiguous(array) && array.dataType() == DataType::float32) {
        if (n != 0) std::memcpy(out.data(), array.dataPointer(), n * 4);
    } else if (isContiguous(array) && array.dataType() == DataType::float16) {
        platform::ml::convertFloat16ToFloat(array.data<std::uint16_t>(), out.data(), n);
    } else {
        // Handles strided arrays and the remaining types through the indexed accessor, at the cost
        // of a call per element.
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(array.value(static_cast<std::int64_t>(i)));
    }
    return out;
}

// Contiguous float16 data is returned bit for bit. Other input is first gathered as float and then
// narrowed, which can round.
std::vector<std::uint16_t> float16Bits(const MultiArray& array) {
    const auto n = static_cast<std::size_t>(array.count());
    std::vector<std::uint16_t> out(n);
    if (array.dataType() == DataType::float16 && isContiguous(array)) {
        if (n != 0) std::memcpy(out.data(), array.dataPointer(), n * 2);
        return out;
    }
    const auto values = floats(array);
    platform::ml::convertFloatToFloat16(values.data(), out.data(), n);
    return out;
}

std::shared_ptr<MultiArray> float16FromBits(const std::vector<std::int64_t>& shape,
                                            std::span<const std::uint16_t> patterns) {
    requireCount(static_cast<std::int64_t>(patterns.size()), elementCountOf(shape));
    auto array = allocate(shape, DataType::float16, allocationMode());
    if (!patterns.empty()) std::memcpy(array->dataPointer(), patterns.data(), patterns.size_bytes());
    return array;
}

// Walks from the last dimension outwards, comparing each stride with the product of the sizes
// inside it. Shape {2, 1, 3} with strides {3, 7, 1} passes: 1 matches, the middle is skipped, and
// 3 matches.
bool isContiguous(const MultiArray& array) {
    const auto& shape = array.shape();
    const auto& strides = array.strides();
    if (shape.size() != strides.size()) return false;
    std::int64_t expected = 1;
    for (std::size_t i = shape.size(); i-- > 0;) {
        // A dimension of size 1 or 0 is never stepped along, so its stride is irrelevant.
        if (shape[i] > 1 && strides[i] != expected) return false;
        expected *= std::max<std::int64_t>(shape[i], 1);
    }
    return true;
}

// Values pass through float, so integers beyond 2^24 may be rounded: 16777217 becomes 16777216.
void copyElementwise(const MultiArray& source, MultiArray& target, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) target.setValue(i, static_cast<float>(source.value(i)));
}

}  // namespace ombrisonic::KokoroAneArrays
