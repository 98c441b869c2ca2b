#pragma once
// How a model is loaded. A plain value; copy it freely.

#include <optional>
#include <string>

#include "platform/ml/ComputeUnits.h"

namespace platform::ml {

struct ModelConfiguration {
    ComputeUnits computeUnits = ComputeUnits::all;
    // Stored and reported only: there is no GPU path here.
    bool allowLowPrecisionAccumulationOnGPU = false;
    // One function of a multi-function model: model "Name.onnx" with function
    // "F" loads the file "Name.F.onnx". Absent: the file itself.
    std::optional<std::string> functionName;
    // Threads one prediction of this model may use; 0 takes
    // Environment::shared().defaultIntraOpThreadCount() at load time.
    int intraOpThreadCount = 0;
};

}  // namespace platform::ml
