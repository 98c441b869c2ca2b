/*
 * Answers questions about element types through switches over the enumeration: byte size, display
 * name, and whether a raw integer is a known type. A new enumerator needs a case in all three.
 */
#include "platform/ml/DataType.h"

namespace platform::ml {

// A value outside the enumeration counts as 4 bytes, so check raw integers with isValidDataType
// first.
std::size_t elementSize(DataType dataType) noexcept {
    switch (dataType) {
        case DataType::float16: return 2;
        case DataType::float32: return 4;
        case DataType::float64: return 8;
        case DataType::int32: return 4;
        case DataType::int64: return 8;
    }
    return 4;
}

std::string_view dataTypeName(DataType dataType) noexcept {
    switch (dataType) {
        case DataType::float16: return "float16";
        case DataType::float32: return "float32";
        case DataType::float64: return "float64";
        case DataType::int32: return "int32";
        case DataType::int64: return "int64";
    }
    return "unknown";
}

// The cast alone accepts unlisted integers; only matching a case makes the value valid.
bool isValidDataType(std::int32_t raw) noexcept {
    switch (static_cast<DataType>(raw)) {
        case DataType::float16:
        case DataType::float32:
        case DataType::float64:
        case DataType::int32:
        case DataType::int64: return true;
    }
    return false;
}

}  // namespace platform::ml
