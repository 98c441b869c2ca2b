#pragma once
// Internal: the runtime handle owned by Environment.

#include <onnxruntime_cxx_api.h>

#include "platform/ml/Environment.h"

namespace platform::ml {

struct EnvironmentAccess {
    static Ort::Env& ortEnv(Environment& environment);
};

}  // namespace platform::ml
