#pragma once
// Element types of multi-arrays, with the raw codes that log lines print.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::ml {

// Raw value = kind (0x10000 float, 0x20000 integer) | bit width; int64's
// 131136 (0x20000 | 64) is ours and follows the same pattern.
enum class DataType : std::int32_t {
    float16 = 65552,
    float32 = 65568,
    float64 = 65600,
    int32 = 131104,
    int64 = 131136,
};

// Bytes per element: 2, 4, 8, 4, 8.
std::size_t elementSize(DataType dataType) noexcept;

// "float16", "float32", "float64", "int32", "int64".
std::string_view dataTypeName(DataType dataType) noexcept;

// True when raw is one of the five codes above.
bool isValidDataType(std::int32_t raw) noexcept;

constexpr std::int32_t rawValue(DataType dataType) noexcept {
    return static_cast<std::int32_t>(dataType);
}

}  // namespace platform::ml
