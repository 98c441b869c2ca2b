#pragma once
// The PocketTTS noise source: xoshiro256** seeded by SplitMix64, so a seed
// reproduces a synthesis. A plain value; its owner serialises every use.

#include <array>
#include <cstdint>

namespace ombrisonic {

class SeededRNG {
public:
    // The state is the first four outputs of a SplitMix64 stream started at seed.
    explicit SeededRNG(std::uint64_t seed) noexcept;

    std::uint64_t next() noexcept;
    // Uniform in [0, bound) without modulo bias; bound must be above 0.
    std::uint32_t randomBelow(std::uint32_t bound) noexcept;
    // k * 2^-24 for k drawn below 2^24 + 1: a float in the closed [0, 1].
    float unitFloat() noexcept;
    // One noise value: cos(c u2) sqrt(-2 ln u1) sqrt(temperature) in float
    // arithmetic, u1 (drawn first, plus 2^-149) and u2 from unitFloat.
    float gaussian(float temperature) noexcept;

    const std::array<std::uint64_t, 4>& state() const noexcept { return state_; }

private:
    std::array<std::uint64_t, 4> state_{};
};

}  // namespace ombrisonic
