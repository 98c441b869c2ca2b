/*
 * Steps a 64-bit state, mixes it into random bits, and derives uniform and Gaussian doubles from
 * them.
 */
#include "ombrisonic/tts/frontend/SplitMix64.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ombrisonic {

std::uint64_t SplitMix64::next() noexcept {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The top 53 bits scaled by 2^-53 give [0, 1).
double SplitMix64::uniform() noexcept { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

double SplitMix64::gaussian() noexcept {
    const double u1 = uniform();
    const double u2 = uniform();
    // The floor keeps the logarithm finite when u1 is 0.
    return std::sqrt(-2.0 * std::log(std::max(u1, 1e-12))) * std::cos(2.0 * std::numbers::pi * u2);
}

}  // namespace ombrisonic
