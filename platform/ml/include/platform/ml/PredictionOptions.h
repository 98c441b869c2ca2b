#pragma once
// Per-prediction options. A plain value.

#include <map>
#include <memory>
#include <string>

#include "platform/ml/MultiArray.h"

namespace platform::ml {

struct PredictionOptions {
    // Output name -> caller's preallocated array. After the prediction it holds
    // that output (same element type, same shape; its strides may be padded)
    // and the returned provider hands back this very array. A backing that
    // shares memory with an input is filled after the run, never during it.
    std::map<std::string, std::shared_ptr<MultiArray>> outputBackings;
};

}  // namespace platform::ml
