#pragma once

#include "platform/ml/MultiArray.h"

#include <vector>

namespace platform::ml {

// Every value of `array` in flat order as float, whatever its element type or
// strides; contiguous float32, float64 and int32 arrays are read in one pass.
std::vector<float> floatValues(const MultiArray& array);

}  // namespace platform::ml
