#pragma once
// Deterministic K-means over L2-normalised rows: the seed drives a 64-bit
// linear congruential generator for the initial centroids and the re-seeding
// of empty clusters. Synchronous, never throws, safe on any thread.

#include "ombrisonic/diarization/offline/FlatMatrix.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ombrisonic {

// The generator: state × 6364136223846793005 + 1442695040888963407 (mod 2^64).
class KMeansRandom {
public:
    explicit KMeansRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // Uniform in [0, bound) by the multiply-and-reject method; bound > 0.
    std::uint64_t below(std::uint64_t bound);

private:
    std::uint64_t state_;
};

struct KMeansResult {
    std::vector<std::int64_t> labels;  // one per row, in [0, k)
    FlatMatrix<double> centroids;      // k × d (the rows themselves when k ≥ n)
};

namespace KMeansClustering {

// d is the length of the first row; every row has at least d values. No seed
// is seed 0. maxIterations ≥ 0.
KMeansResult cluster(const std::vector<std::vector<double>>& embeddings, std::int64_t k, std::int64_t maxIterations,
                     std::optional<std::uint64_t> seed = std::nullopt);

}  // namespace KMeansClustering

}  // namespace ombrisonic
