#pragma once
// Internal: between strided multi-arrays and the dense buffers the runtime needs.

#include "platform/ml/MultiArray.h"

namespace platform::ml::detail {

// Writes the array's count() elements, row-major, to dense (count * element size bytes).
void packDense(const MultiArray& array, void* dense);

// Reads count() row-major elements from dense into the array's strided storage.
void unpackDense(const void* dense, MultiArray& array);

// True when the storage of the two arrays overlaps.
bool storageOverlaps(const MultiArray& a, const MultiArray& b) noexcept;

}  // namespace platform::ml::detail
