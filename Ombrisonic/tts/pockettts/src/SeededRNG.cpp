/*
 * Turns a 64-bit seed into a repeatable stream of integers, floats and Gaussian samples. The
 * constructor spreads the seed over four state words, and the other draws all advance them through
 * next(), so using more or fewer words in one draw shifts the samples after it.
 */
#include "ombrisonic/tts/pockettts/SeededRNG.h"

#include <bit>
#include <cmath>
#include <limits>

namespace ombrisonic {

SeededRNG::SeededRNG(std::uint64_t seed) noexcept {
    for (std::uint64_t k = 1; k <= 4; ++k) {
        std::uint64_t z = seed + k * 0x9E3779B97F4A7C15ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        state_[k - 1] = z ^ (z >> 31);
    }
}

std::uint64_t SeededRNG::next() noexcept {
    auto& s = state_;
    const std::uint64_t result = std::rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = std::rotl(s[3], 45);
    return result;
}

std::uint32_t SeededRNG::randomBelow(std::uint32_t bound) noexcept {
    auto m = static_cast<std::uint64_t>(static_cast<std::uint32_t>(next())) * bound;
    // Low halves under the threshold are redrawn to keep results equally likely; for bound
    // 16777217 it is 16776961. Bound 0 skips the block, and its modulo, and returns 0.
    if (static_cast<std::uint32_t>(m) < bound) {
        const std::uint32_t threshold = (0u - bound) % bound;  // (2^32 - bound) mod bound
        while (static_cast<std::uint32_t>(m) < threshold) {
            m = static_cast<std::uint64_t>(static_cast<std::uint32_t>(next())) * bound;
        }
    }
    return static_cast<std::uint32_t>(m >> 32);
}

float SeededRNG::unitFloat() noexcept {
    // The bound is 2^24 + 1, so both 0 and exactly 1 can come out.
    return static_cast<float>(randomBelow(16777217u)) * 0x1p-24f;
}

float SeededRNG::gaussian(float temperature) noexcept {
    // The tiny addend keeps log(u1) finite when the draw is 0.
    const float u1 = unitFloat() + std::numeric_limits<float>::denorm_min();
    const float u2 = unitFloat();
    const float twoPi = std::bit_cast<float>(0x40C90FDAu);
    return std::cos(twoPi * u2) * std::sqrt(-2.0f * std::log(u1)) * std::sqrt(temperature);
}

}  // namespace ombrisonic
