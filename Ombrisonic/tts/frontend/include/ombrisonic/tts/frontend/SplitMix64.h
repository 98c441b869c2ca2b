#pragma once
// The seeded generator of the synthesis engines: a SplitMix64 stream with
// uniform and Gaussian draws. Equal seeds give equal streams.

#include <cstdint>

namespace ombrisonic {

class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) noexcept : state_(seed) {}

    std::uint64_t next() noexcept;
    // (z >> 11) * 2^-53, in [0, 1).
    double uniform() noexcept;
    // Two draws u1, u2: sqrt(-2 ln(max(u1, 1e-12))) * cos(2 pi u2), in double precision.
    double gaussian() noexcept;

    std::uint64_t state() const noexcept { return state_; }

private:
    std::uint64_t state_;
};

}  // namespace ombrisonic
