/*
 * Maps the five supported element types to the runtime's enum and back.
 */
#include "OrtTypes.h"

namespace platform::ml::detail {

std::optional<DataType> dataTypeFromOrt(ONNXTensorElementDataType type) noexcept {
    switch (type) {
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16: return DataType::float16;
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT: return DataType::float32;
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE: return DataType::float64;
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32: return DataType::int32;
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64: return DataType::int64;
        // Other runtime types, such as strings and booleans, have no counterpart, so the caller
        // must handle an empty result.
        default: return std::nullopt;
    }
}

ONNXTensorElementDataType ortElementType(DataType type) noexcept {
    switch (type) {
        case DataType::float16: return ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16;
        case DataType::float32: return ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT;
        case DataType::float64: return ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE;
        case DataType::int32: return ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32;
        case DataType::int64: return ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64;
    }
    // Reached only by a value outside the enum. Without a default case above, a compiler can warn
    // when a new DataType lacks a mapping.
    return ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
}

}  // namespace platform::ml::detail
