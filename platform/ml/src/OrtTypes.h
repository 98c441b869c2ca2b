#pragma once
// Internal: element type mapping between our data types and the runtime's.

#include <onnxruntime_cxx_api.h>

#include <optional>

#include "platform/ml/DataType.h"

namespace platform::ml::detail {

std::optional<DataType> dataTypeFromOrt(ONNXTensorElementDataType type) noexcept;
ONNXTensorElementDataType ortElementType(DataType type) noexcept;

}  // namespace platform::ml::detail
