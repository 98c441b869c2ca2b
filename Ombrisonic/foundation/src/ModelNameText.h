#pragma once
// Helpers for building model name sets.

#include "ombrisonic/foundation/ModelNameSet.h"

#include <initializer_list>
#include <string>

namespace ombrisonic::ModelNames::detail {

// The single file a compiled model named `base` lives in.
inline std::string compiled(const std::string& base) { return base + ".onnx"; }

inline ModelNameSet unionOf(ModelNameSet first, const ModelNameSet& second) {
    first.insert(second.begin(), second.end());
    return first;
}

}  // namespace ombrisonic::ModelNames::detail
