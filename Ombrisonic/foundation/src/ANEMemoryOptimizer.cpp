/*
 * Hands out zero-filled aligned arrays, keeps some of them in a pool under string keys, and copies
 * floats into existing arrays. Allocation and view creation are forwarded to ANEMemoryUtils; this
 * layer only adapts the errors. bufferLock_ guards bufferPool_ and stays held while a pool
 * function allocates, so createAlignedArray must not take it. The pool holds shared pointers, so
 * an array dropped from it lives on while a caller still has it.
 */
#include "ombrisonic/foundation/ANEMemoryOptimizer.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace ombrisonic {

using platform::ml::DataType;
using platform::ml::MultiArray;

std::shared_ptr<MultiArray> ANEMemoryOptimizer::createAlignedArray(const std::vector<std::int64_t>& shape,
                                                                   DataType dataType) {
    try {
        return ANEMemoryUtils::createAlignedArray(shape, dataType, true);
    } catch (const ANEMemoryUtils::ANEMemoryError&) {
        throw;
    } catch (const std::exception&) {
        // Any other standard exception, such as std::bad_alloc from a vector, is reported as
        // allocationFailed, so callers have one error type to handle.
        throw ANEMemoryUtils::ANEMemoryError(ANEMemoryUtils::ANEMemoryError::Code::allocationFailed);
    }
}

std::shared_ptr<MultiArray> ANEMemoryOptimizer::getPooledBuffer(const std::string& key,
                                                                const std::vector<std::int64_t>& shape,
                                                                DataType dataType) {
    std::lock_guard lock(bufferLock_);
    if (auto it = bufferPool_.find(key); it != bufferPool_.end()) {
        // A hit keeps the contents its last user left; only a newly created array is zeroed.
        if (it->second->shape() == shape && it->second->dataType() == dataType) return it->second;
    }
    auto array = createAlignedArray(shape, dataType);
    // A changed shape or data type replaces the entry under this key.
    bufferPool_[key] = array;
    return array;
}

void ANEMemoryOptimizer::initializePooledBuffer(const std::string& key, const std::vector<std::int64_t>& shape,
                                                DataType dataType) {
    std::lock_guard lock(bufferLock_);
    // Replaces even a matching entry, so the next getPooledBuffer with this shape and type starts
    // from zeros.
    bufferPool_[key] = createAlignedArray(shape, dataType);
}

void ANEMemoryOptimizer::clearBufferPool() {
    std::lock_guard lock(bufferLock_);
    bufferPool_.clear();
}

void ANEMemoryOptimizer::optimizedCopy(std::span<const float> source, MultiArray& destination, std::int64_t offset,
                                       bool pad) {
    if (destination.dataType() != DataType::float32) return;
    // Never past the storage, even for a view whose storage is shorter than its count.
    const std::int64_t limit = std::min<std::int64_t>(
        destination.count(), static_cast<std::int64_t>(destination.storageByteLength() / sizeof(float)));
    // An offset equal to the limit passes, and then nothing is copied or padded.
    if (offset < 0 || offset > limit) return;
    // With limit 10 and offset 4, a source of 8 is cut to 6 elements; a source of 3 is copied
    // whole and pad zeroes elements 7 to 9.
    const std::int64_t n = std::min<std::int64_t>(limit - offset, static_cast<std::int64_t>(source.size()));
    float* storage = static_cast<float*>(destination.dataPointer());
    if (n > 0) std::memmove(storage + offset, source.data(), static_cast<std::size_t>(n) * sizeof(float));
    if (pad && offset + n < limit) std::fill(storage + offset + n, storage + limit, 0.0f);
}

std::shared_ptr<MultiArray> ANEMemoryOptimizer::createZeroCopyView(const MultiArray& source,
                                                                   const std::vector<std::int64_t>& shape,
                                                                   std::int64_t offset) {
    try {
        return ANEMemoryUtils::createZeroCopyView(source, offset, shape);
    } catch (const ANEMemoryUtils::ANEMemoryError& e) {
        // A view that does not fit arrives as invalidShape and leaves as invalidArrayBounds; other
        // codes pass unchanged.
        if (e.code() == ANEMemoryUtils::ANEMemoryError::Code::invalidShape) {
            throw ANEMemoryUtils::ANEMemoryError(ANEMemoryUtils::ANEMemoryError::Code::invalidArrayBounds);
        }
        throw;
    }
}

}  // namespace ombrisonic
