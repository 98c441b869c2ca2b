#include "platform/ml/Float16.h"

#include <bit>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace platform::ml {

std::uint16_t floatToFloat16(float value) noexcept {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t magnitude = bits & 0x7fffffffu;

    if (magnitude >= 0x7f800000u) {
        if (magnitude == 0x7f800000u) return static_cast<std::uint16_t>(sign | 0x7c00u);
        // NaN: keep the top payload bits and force the quiet bit so it never becomes infinity.
        return static_cast<std::uint16_t>(sign | 0x7e00u | ((magnitude >> 13) & 0x3ffu));
    }
    // 65520 is halfway between 65504 (largest half) and 65536; the tie goes to the even side: infinity.
    if (magnitude >= 0x477ff000u) return static_cast<std::uint16_t>(sign | 0x7c00u);

    if (magnitude >= 0x38800000u) {  // normal half range, >= 2^-14
        const std::uint32_t exponent = (magnitude >> 23) - 127u + 15u;
        const std::uint32_t mantissa = magnitude & 0x7fffffu;
        std::uint32_t half = (exponent << 10) | (mantissa >> 13);
        const std::uint32_t rest = mantissa & 0x1fffu;
        if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;  // may carry into the exponent
        return static_cast<std::uint16_t>(sign | half);
    }

    const std::uint32_t exponent = magnitude >> 23;
    if (exponent < 102u) return sign;  // below 2^-25: rounds to zero
    // Subnormal half: units of 2^-24.
    const std::uint32_t mantissa = (magnitude & 0x7fffffu) | 0x800000u;
    const std::uint32_t shift = 126u - exponent;  // 14 ... 24
    std::uint32_t half = mantissa >> shift;
    const std::uint32_t rest = mantissa & ((1u << shift) - 1u);
    const std::uint32_t halfway = 1u << (shift - 1u);
    if (rest > halfway || (rest == halfway && (half & 1u))) ++half;  // 0x400 is the smallest normal
    return static_cast<std::uint16_t>(sign | half);
}

float float16ToFloat(std::uint16_t bits) noexcept {
    const std::uint32_t sign = static_cast<std::uint32_t>(bits & 0x8000u) << 16;
    const std::uint32_t exponent = (bits >> 10) & 0x1fu;
    std::uint32_t mantissa = bits & 0x3ffu;

    if (exponent == 0x1fu) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    if (exponent != 0) {
        return std::bit_cast<float>(sign | ((exponent - 15u + 127u) << 23) | (mantissa << 13));
    }
    if (mantissa == 0) return std::bit_cast<float>(sign);
    // Subnormal: normalise; every half subnormal is a normal float.
    std::uint32_t floatExponent = 127u - 15u + 1u;
    while ((mantissa & 0x400u) == 0) {
        mantissa <<= 1;
        --floatExponent;
    }
    return std::bit_cast<float>(sign | (floatExponent << 23) | ((mantissa & 0x3ffu) << 13));
}

#if defined(__x86_64__)
namespace {

// The processor's narrowing rounds to nearest even and gives subnormals,
// infinities and NaNs exactly as the scalar code does; it converts a cache of
// millions of values several times faster.
bool float16HasF16c() noexcept {
    static const bool has = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_F16C) != 0 && __builtin_cpu_supports("avx");
    }();
    return has;
}

__attribute__((target("avx,f16c"))) std::size_t float16ToHalfF16c(const float* source, std::uint16_t* destination,
                                                                  std::size_t count) noexcept {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i halves = _mm256_cvtps_ph(_mm256_loadu_ps(source + i), _MM_FROUND_TO_NEAREST_INT);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), halves);
    }
    return i;
}

}  // namespace
#endif

void convertFloatToFloat16(const float* source, std::uint16_t* destination, std::size_t count) noexcept {
    std::size_t i = 0;
#if defined(__x86_64__)
    if (float16HasF16c()) i = float16ToHalfF16c(source, destination, count);
#endif
    for (; i < count; ++i) destination[i] = floatToFloat16(source[i]);
}

void convertFloat16ToFloat(const std::uint16_t* source, float* destination, std::size_t count) noexcept {
    // Scalar: the processor's widening quiets signalling NaNs, which the scalar code keeps.
    for (std::size_t i = 0; i < count; ++i) destination[i] = float16ToFloat(source[i]);
}

}  // namespace platform::ml
