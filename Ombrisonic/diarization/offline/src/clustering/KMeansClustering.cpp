/*
 * Groups embeddings with k-means on unit-length copies of the rows. A seeded shuffle picks the
 * starting centroids, then assigning rows and averaging clusters alternate until the labels repeat
 * or the iteration limit is reached. One generator serves both the shuffle and the refilling of
 * empty clusters, so the order of its draws is part of the result, and adding or moving a draw
 * changes the labels a given seed produces.
 */
#include "ombrisonic/diarization/offline/clustering/KMeansClustering.h"

#include "ombrisonic/foundation/AppLogger.h"

#include <cmath>
#include <limits>
#include <string>

namespace ombrisonic {

namespace {

const AppLogger& kmeansLogger() {
    static const AppLogger logger("KMeansClustering");
    return logger;
}

__extension__ typedef unsigned __int128 KMeansWide;

// The square root is left out because it would not change which centroid is nearest.
double kmeansSquaredDistance(const double* a, const double* b, std::size_t d) {
    double sum = 0.0;
    for (std::size_t i = 0; i < d; ++i) {
        const double diff = a[i] - b[i];
        sum += diff * diff;
    }
    return sum;
}

}  // namespace

// The arithmetic wraps modulo 2^64 by design. The whole state is returned, and since the low bits
// of such a generator repeat quickly, below() takes its result from the high half of a product.
std::uint64_t KMeansRandom::next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_;
}

// Gives an unbiased value in [0, bound) by scaling a 64-bit draw and keeping the upper 64 bits. A
// bound of 0 yields 0.
std::uint64_t KMeansRandom::below(std::uint64_t bound) {
    auto product = static_cast<KMeansWide>(next()) * bound;
    auto low = static_cast<std::uint64_t>(product);
    if (low < bound) {
        // This is 2^64 mod bound, the number of low halves that must be redrawn so that each
        // result is equally likely. For bound 3 it is 1, so only a low half of 0 is rejected.
        const std::uint64_t t = (0 - bound) % bound;
        while (low < t) {
            product = static_cast<KMeansWide>(next()) * bound;
            low = static_cast<std::uint64_t>(product);
        }
    }
    return static_cast<std::uint64_t>(product >> 64);
}

KMeansResult KMeansClustering::cluster(const std::vector<std::vector<double>>& embeddings, std::int64_t k,
                                       std::int64_t maxIterations, std::optional<std::uint64_t> seed) {
    const std::size_t n = embeddings.size();
    if (n == 0) return {};
    const std::size_t d = embeddings.front().size();
    if (d == 0) return {std::vector<std::int64_t>(n, 0), {}};
    if (std::min(static_cast<std::int64_t>(n), k) <= 0) return {std::vector<std::int64_t>(n, 0), {}};
    // Each row becomes its own cluster here, so there are n centroids rather than k. They are
    // copies of the unscaled input, whereas the centroids further down come from normalised rows.
    if (k >= static_cast<std::int64_t>(n)) {
        KMeansResult result;
        result.centroids = FlatMatrix<double>(n, d);
        for (std::size_t i = 0; i < n; ++i) {
            result.labels.push_back(static_cast<std::int64_t>(i));
            std::copy_n(embeddings[i].begin(), d, result.centroids.row(i).begin());
        }
        return result;
    }
    const auto clusters = static_cast<std::size_t>(k);
    KMeansRandom random(seed.value_or(0));

    FlatMatrix<double> rows(n, d);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& source = embeddings[i];
        double sum = 0.0;
        for (std::size_t c = 0; c < d; ++c) sum += source[c] * source[c];
        const double norm = std::sqrt(sum);
        // A row of almost no length is kept as it is, which avoids dividing by zero. Otherwise (3,
        // 4) with norm 5 becomes (0.6, 0.8).
        const double scale = norm > 1e-10 ? 1.0 / norm : 1.0;
        for (std::size_t c = 0; c < d; ++c) rows.at(i, c) = source[c] * scale;
    }

    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    // Fisher-Yates from the front: for four rows the draws are below 4, 3 and 2. The order stays a
    // permutation, so the starting centroids come from distinct row indices.
    for (std::size_t p = 0, remaining = n; remaining >= 2; ++p, --remaining) {
        const auto j = static_cast<std::size_t>(random.below(remaining));
        std::swap(order[p], order[p + j]);
    }
    FlatMatrix<double> centroids(clusters, d);
    for (std::size_t c = 0; c < clusters; ++c) {
        std::copy_n(rows.row(order[c]).begin(), d, centroids.row(c).begin());
    }

    std::vector<std::int64_t> labels(n, 0);
    if (maxIterations == 0) return {labels, centroids};
    std::vector<std::int64_t> assigned(n, 0);
    std::vector<std::int64_t> counts(clusters);
    FlatMatrix<double> sums(clusters, d);
    for (std::int64_t iteration = 0;; ++iteration) {
        for (std::size_t i = 0; i < n; ++i) {
            std::int64_t best = 0;
            double bestDistance = std::numeric_limits<double>::max();
            for (std::size_t c = 0; c < clusters; ++c) {
                const double distance = kmeansSquaredDistance(rows.row(i).data(), centroids.row(c).data(), d);
                // The strict comparison gives a tie to the lowest cluster index.
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = static_cast<std::int64_t>(c);
                }
            }
            assigned[i] = best;
        }
        // Tested before the update, so on this exit the centroids are the ones these labels were
        // measured against.
        if (assigned == labels) return {assigned, centroids};

        std::fill(counts.begin(), counts.end(), 0);
        std::fill(sums.data.begin(), sums.data.end(), 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            const auto c = static_cast<std::size_t>(assigned[i]);
            ++counts[c];
            for (std::size_t x = 0; x < d; ++x) sums.at(c, x) += rows.at(i, x);
        }
        for (std::size_t c = 0; c < clusters; ++c) {
            if (counts[c] > 0) {
                const double scale = 1.0 / static_cast<double>(counts[c]);
                for (std::size_t x = 0; x < d; ++x) centroids.at(c, x) = sums.at(c, x) * scale;
            } else {
                // An empty cluster has no mean, so it restarts at a randomly drawn row.
                const auto pick = static_cast<std::size_t>(random.below(n));
                std::copy_n(rows.row(pick).begin(), d, centroids.row(c).begin());
            }
        }
        if (iteration >= 81) {
            kmeansLogger().warning("K-Means slow convergence at iteration " + std::to_string(iteration + 1));
        }
        // On this exit the centroids have already been averaged from these labels. A negative
        // limit never matches, leaving repeated labels as the way out.
        if (iteration + 1 == maxIterations) return {assigned, centroids};
        labels = assigned;
    }
}

}  // namespace ombrisonic
