/*
 * Two Box-Muller generators over SplitMix64, differing in precision and in what they do with the
 * sine half. The cosine one works in double and spends two draws per value; the spare one works in
 * float and keeps the sine value for its next call.
 */
#include "ombrisonic/tts/frontend/SplitMix64Gaussian.h"

#include "ombrisonic/tts/frontend/SplitMix64.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace ombrisonic {

float SplitMix64CosineGaussian::next() noexcept {
    // -2 ln(DBL_MIN): the radius when u1 is exactly 0.
    constexpr double zeroRadiusSquared = 1416.7928370645282;
    constexpr double smallestNormal = 2.2250738585072014e-308;
    SplitMix64 mix(state_);
    const double u1 = mix.uniform();
    const double u2 = mix.uniform();
    // The advanced state must be written back, or the next call would repeat the same pair.
    state_ = mix.state();
    const double r = std::sqrt(u1 == 0.0 ? zeroRadiusSquared : -2.0 * std::log(u1));
    const double theta = 2.0 * std::numbers::pi * (u2 == 0.0 ? smallestNormal : u2);
    return static_cast<float>(r * std::cos(theta));
}

std::vector<float> SplitMix64CosineGaussian::next(std::size_t count) {
    std::vector<float> values(count);
    for (auto& value : values) value = next();
    return values;
}

float SplitMix64SpareGaussian::uniform() noexcept {
    SplitMix64 mix(state_);
    const std::uint64_t bits = mix.next();
    state_ = mix.state();
    // Adding 1 to the 24-bit value gives 2^-24 to 1, so the logarithm in next() never sees 0.
    return static_cast<float>((bits >> 40) + 1) * 0x1.0p-24f;
}

float SplitMix64SpareGaussian::next() noexcept {
    // The spare is handed out before any new draw, so the state moves only on every second call.
    if (hasSpare_) {
        hasSpare_ = false;
        return spare_;
    }
    // One unit below the float nearest to 2 pi, as the reference generator uses.
    const float twoPi = std::bit_cast<float>(0x40C90FDAU);
    const float u1 = uniform();
    const float u2 = uniform();
    const float r = std::sqrt(-2.0f * std::log(u1));
    const float theta = u2 * twoPi;
    spare_ = r * std::sin(theta);
    hasSpare_ = true;
    return r * std::cos(theta);
}

}  // namespace ombrisonic
