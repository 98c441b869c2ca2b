#pragma once
// Seeded Gaussian streams over SplitMix64 that the synthesis engines must
// reproduce value for value. Values: advance them as their owner's state.

#include <cstdint>
#include <vector>

namespace ombrisonic {

// Two 53-bit uniforms per value, cosine branch only, rounded to float. Seed 0
// starts as 0xDEADBEEFCAFEBABE; u1 = 0 takes -2 ln of the smallest normal
// double and u2 = 0 takes that double times 2 pi, so no value is infinite.
class SplitMix64CosineGaussian {
public:
    static constexpr std::uint64_t zeroSeedSubstitute = 0xDEADBEEFCAFEBABEULL;

    explicit SplitMix64CosineGaussian(std::uint64_t seed) noexcept
        : state_(seed == 0 ? zeroSeedSubstitute : seed) {}

    float next() noexcept;
    // count successive values; 0 leaves the state as it is.
    std::vector<float> next(std::size_t count);

    std::uint64_t state() const noexcept { return state_; }

private:
    std::uint64_t state_;
};

// Single precision Box-Muller over 24-bit uniforms in (0, 1], holding the sine
// branch as a spare for the next call. Seed 0 starts as 0x9E3779B97F4A7C15.
class SplitMix64SpareGaussian {
public:
    static constexpr std::uint64_t zeroSeedSubstitute = 0x9E3779B97F4A7C15ULL;

    explicit SplitMix64SpareGaussian(std::uint64_t seed) noexcept
        : state_(seed == 0 ? zeroSeedSubstitute : seed) {}

    float next() noexcept;

    std::uint64_t state() const noexcept { return state_; }

private:
    float uniform() noexcept;

    std::uint64_t state_;
    float spare_ = 0.0f;
    bool hasSpare_ = false;
};

}  // namespace ombrisonic
