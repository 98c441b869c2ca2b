#pragma once
// IEEE 754 binary16 <-> binary32 conversion. Exact for every half value
// (subnormals, infinities, NaN keep their class and sign); float -> half
// rounds to nearest, ties to even, overflowing to infinity.

#include <cstddef>
#include <cstdint>

namespace platform::ml {

// Half values travel as their raw bit pattern.
std::uint16_t floatToFloat16(float value) noexcept;
float float16ToFloat(std::uint16_t bits) noexcept;

// count elements; source and destination must not overlap.
void convertFloatToFloat16(const float* source, std::uint16_t* destination, std::size_t count) noexcept;
void convertFloat16ToFloat(const std::uint16_t* source, float* destination, std::size_t count) noexcept;

}  // namespace platform::ml
