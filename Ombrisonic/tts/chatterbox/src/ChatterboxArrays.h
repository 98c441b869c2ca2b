#pragma once
// Moves numbers between model arrays and plain float lists.

#include "platform/ml/MultiArray.h"

#include <cstddef>
#include <vector>

namespace ombrisonic {

// The values of a float16 or float32 array of any rank, dense and row-major,
// whatever its strides; the innermost stride must be 1. Throws processingFailed.
std::vector<float> readFloats(const platform::ml::MultiArray& array);

// Writes count values as half floats into the array's storage from its first
// element on. Throws processingFailed unless the array is float16 and holds
// count contiguous elements.
void writeFloat16(platform::ml::MultiArray& array, const float* values, std::size_t count);

}  // namespace ombrisonic
