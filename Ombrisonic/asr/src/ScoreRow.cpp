#include "ScoreRow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

// The eight-lane readers are built for x86-64 with GCC or Clang, whichever
// target the rest is built for, and chosen at run time.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TV_EIGHT_LANES 1
#include <immintrin.h>
#else
#define TV_EIGHT_LANES 0
#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#endif

namespace ombrisonic::scorerow {

namespace {

// Four floats as one vector of the compiler's (an SSE register on the
// baseline target), with the same-sized integer vector for masks: the
// baseline target does not vectorise the plain loops below on its own.
using Float4 = float __attribute__((vector_size(16)));
using Mask4 = std::int32_t __attribute__((vector_size(16)));
using Bits4 = std::uint32_t __attribute__((vector_size(16)));
using Double2 = double __attribute__((vector_size(16)));
constexpr std::ptrdiff_t kLanes = 16;  // four vectors per step

inline Float4 load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Float4 splat(float value) { return Float4{} + value; }

inline Float4 select(Mask4 mask, Float4 yes, Float4 no) {
    return reinterpret_cast<Float4>((reinterpret_cast<Mask4>(yes) & mask) | (reinterpret_cast<Mask4>(no) & ~mask));
}

// Each lane keeps its value unless a larger one comes, so a NaN in `v` is never taken.
inline Float4 larger(Float4 lanes, Float4 v) {
#if defined(__SSE__)
    // maxps gives its second operand unless the first is larger: one instruction.
    return reinterpret_cast<Float4>(_mm_max_ps(reinterpret_cast<__m128>(v), reinterpret_cast<__m128>(lanes)));
#else
    return select(v > lanes, v, lanes);
#endif
}

inline bool anyLane(Mask4 mask) {
#if defined(__SSE__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) != 0;
#else
    std::uint64_t words[2];
    std::memcpy(words, &mask, sizeof words);
    return (words[0] | words[1]) != 0;
#endif
}

// The maximum is found on four vectors, then its first position sixteen values at a time.
const float* firstMaximum4(const float* begin, const float* end) {
    if (begin == end) return end;
    if (*begin != *begin) return begin;
    const std::ptrdiff_t n = end - begin;
    // Lanes start below every number, so a NaN never gets into them.
    const Float4 none = splat(-std::numeric_limits<float>::infinity());
    Float4 lanes[4] = {none, none, none, none};
    std::ptrdiff_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (int j = 0; j < 4; ++j) lanes[j] = larger(lanes[j], load4(begin + i + 4 * j));
    }
    const Float4 all = larger(larger(lanes[0], lanes[1]), larger(lanes[2], lanes[3]));
    float maximum = *begin;
    for (int j = 0; j < 4; ++j) maximum = std::max(maximum, all[j]);
    for (; i < n; ++i) maximum = std::max(maximum, begin[i]);
    const Float4 wanted = splat(maximum);
    std::ptrdiff_t k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        const Mask4 hit = (load4(begin + k) == wanted) | (load4(begin + k + 4) == wanted) |
                          (load4(begin + k + 8) == wanted) | (load4(begin + k + 12) == wanted);
        if (anyLane(hit)) break;
    }
    // The maximum is one of the values (the front one is a number), so it is found.
    return std::find(begin + k, end, maximum);
}

// exp(x) on four lanes for x <= 0, within one unit in the last place of the
// float exponential: 2^n times a degree-7 polynomial of the remainder
// x - n ln 2, |x - n ln 2| <= ln 2 / 2, with ln 2 split in two so that the
// remainder is exact. x is taken as at least -87 (the float exponential is
// under 2^-125 there, nothing beside the maximum's term 1); a NaN stays a NaN.
inline Float4 exponential4(Float4 x) {
    // maxps keeps its second operand, the NaN, when one is there.
#if defined(__SSE__)
    const Float4 clamped = reinterpret_cast<Float4>(_mm_max_ps(reinterpret_cast<__m128>(splat(-87.0F)),
                                                               reinterpret_cast<__m128>(x)));
#else
    const Float4 clamped = select(x < splat(-87.0F), splat(-87.0F), x);
#endif
    // n = x / ln 2 rounded to the nearest integer by adding 1.5 * 2^23, whose
    // float then holds n in its low bits.
    constexpr float kRounder = 12582912.0F;
    const Float4 shifted = clamped * 1.44269504088896341F + kRounder;
    const Float4 n = shifted - kRounder;
    const Float4 r = (clamped - n * 0.693359375F) - n * -2.12194440e-4F;
    Float4 p = splat(1.9875691500e-4F);
    p = p * r + 1.3981999507e-3F;
    p = p * r + 8.3334519073e-3F;
    p = p * r + 4.1665795894e-2F;
    p = p * r + 1.6666665459e-1F;
    p = p * r + 5.0000001201e-1F;
    p = p * (r * r) + r + 1.0F;
    // 2^n for -126 <= n <= 0 in the exponent bits: the low bits of the
    // rounder's float plus the bias, moved up; the rounder's own bits fall off the top.
    const Bits4 power = (reinterpret_cast<Bits4>(shifted) + 127U) << 23U;
    return p * reinterpret_cast<Float4>(power);
}

// The halves of four floats as doubles.
inline Double2 lowHalf(Float4 v) { return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), Double2); }
inline Double2 highHalf(Float4 v) { return __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), Double2); }

// Eight terms summed side by side.
double exponentialSum4(const float* begin, const float* end, float best) {
    const Float4 shift = splat(best);
    Double2 partial[4] = {};
    const float* p = begin;
    for (; p + 8 <= end; p += 8) {
        const Float4 low = exponential4(load4(p) - shift);
        const Float4 high = exponential4(load4(p + 4) - shift);
        partial[0] += lowHalf(low);
        partial[1] += highHalf(low);
        partial[2] += lowHalf(high);
        partial[3] += highHalf(high);
    }
    double tail = 0;
    for (; p != end; ++p) tail += std::exp(*p - best);
    const Double2 sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
    return (sum[0] + sum[1]) + tail;
}

#if TV_EIGHT_LANES
// The same readers on eight-float AVX vectors, with fused multiply-adds in the polynomial.
#define TV_WIDE __attribute__((target("avx2,fma")))

TV_WIDE const float* firstMaximum8(const float* begin, const float* end) {
    if (begin == end) return end;
    if (*begin != *begin) return begin;
    const std::ptrdiff_t n = end - begin;
    const __m256 none = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
    __m256 lanes[4] = {none, none, none, none};
    std::ptrdiff_t i = 0;
    for (; i + 32 <= n; i += 32) {
        // vmaxps gives its second operand, the lanes, against a NaN.
        for (int j = 0; j < 4; ++j) lanes[j] = _mm256_max_ps(_mm256_loadu_ps(begin + i + 8 * j), lanes[j]);
    }
    const __m256 all = _mm256_max_ps(_mm256_max_ps(lanes[0], lanes[1]), _mm256_max_ps(lanes[2], lanes[3]));
    float lane[8];
    _mm256_storeu_ps(lane, all);
    float maximum = *begin;
    for (const float value : lane) maximum = std::max(maximum, value);
    for (; i < n; ++i) maximum = std::max(maximum, begin[i]);
    const __m256 wanted = _mm256_set1_ps(maximum);
    std::ptrdiff_t k = 0;
    for (; k + 32 <= n; k += 32) {
        __m256 hit = _mm256_cmp_ps(_mm256_loadu_ps(begin + k), wanted, _CMP_EQ_OQ);
        for (int j = 1; j < 4; ++j) {
            hit = _mm256_or_ps(hit, _mm256_cmp_ps(_mm256_loadu_ps(begin + k + 8 * j), wanted, _CMP_EQ_OQ));
        }
        if (_mm256_movemask_ps(hit) != 0) break;
    }
    return std::find(begin + k, end, maximum);
}

// exponential4 on eight lanes.
TV_WIDE inline __m256 exponential8(__m256 x) {
    const __m256 clamped = _mm256_max_ps(_mm256_set1_ps(-87.0F), x);
    const __m256 rounder = _mm256_set1_ps(12582912.0F);
    const __m256 shifted = _mm256_fmadd_ps(clamped, _mm256_set1_ps(1.44269504088896341F), rounder);
    const __m256 n = _mm256_sub_ps(shifted, rounder);
    __m256 r = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375F), clamped);
    r = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4F), r);
    __m256 p = _mm256_set1_ps(1.9875691500e-4F);
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.3981999507e-3F));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(8.3334519073e-3F));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(4.1665795894e-2F));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.6666665459e-1F));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(5.0000001201e-1F));
    p = _mm256_add_ps(_mm256_fmadd_ps(p, _mm256_mul_ps(r, r), r), _mm256_set1_ps(1.0F));
    const __m256i power = _mm256_slli_epi32(_mm256_add_epi32(_mm256_castps_si256(shifted), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(p, _mm256_castsi256_ps(power));
}

TV_WIDE double exponentialSum8(const float* begin, const float* end, float best) {
    const __m256 shift = _mm256_set1_ps(best);
    __m256d partial[4] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
    const float* p = begin;
    for (; p + 16 <= end; p += 16) {
        const __m256 low = exponential8(_mm256_sub_ps(_mm256_loadu_ps(p), shift));
        const __m256 high = exponential8(_mm256_sub_ps(_mm256_loadu_ps(p + 8), shift));
        partial[0] = _mm256_add_pd(partial[0], _mm256_cvtps_pd(_mm256_castps256_ps128(low)));
        partial[1] = _mm256_add_pd(partial[1], _mm256_cvtps_pd(_mm256_extractf128_ps(low, 1)));
        partial[2] = _mm256_add_pd(partial[2], _mm256_cvtps_pd(_mm256_castps256_ps128(high)));
        partial[3] = _mm256_add_pd(partial[3], _mm256_cvtps_pd(_mm256_extractf128_ps(high, 1)));
    }
    double tail = 0;
    for (; p != end; ++p) tail += std::exp(*p - best);
    double sum[4];
    _mm256_storeu_pd(sum, _mm256_add_pd(_mm256_add_pd(partial[0], partial[1]), _mm256_add_pd(partial[2], partial[3])));
    return ((sum[0] + sum[1]) + (sum[2] + sum[3])) + tail;
}

#undef TV_WIDE
#endif

}  // namespace

bool hasEightLanes() noexcept {
#if TV_EIGHT_LANES
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return has;
#else
    return false;
#endif
}

const float* firstMaximum(const float* begin, const float* end, Lanes lanes) {
#if TV_EIGHT_LANES
    if (lanes == Lanes::eight && hasEightLanes()) return firstMaximum8(begin, end);
#endif
    (void)lanes;
    return firstMaximum4(begin, end);
}

const float* firstMaximum(const float* begin, const float* end) { return firstMaximum(begin, end, Lanes::eight); }

double exponentialSum(const float* begin, const float* end, float best, Lanes lanes) {
#if TV_EIGHT_LANES
    if (lanes == Lanes::eight && hasEightLanes()) return exponentialSum8(begin, end, best);
#endif
    (void)lanes;
    return exponentialSum4(begin, end, best);
}

double exponentialSum(const float* begin, const float* end, float best) {
    return exponentialSum(begin, end, best, Lanes::eight);
}

}  // namespace ombrisonic::scorerow

#undef TV_EIGHT_LANES
