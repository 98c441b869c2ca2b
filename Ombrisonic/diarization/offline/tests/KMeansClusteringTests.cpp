/*
 * Pins the random generator's output and the labels and centroids k-means produces on small
 * inputs. Exact values are compared, so a change in the generator's arithmetic shows up in its own
 * tests and not just as shifted labels.
 */
#include "ombrisonic/diarization/offline/clustering/KMeansClustering.h"

#include <gtest/gtest.h>

using ombrisonic::KMeansRandom;
namespace KMeansClustering = ombrisonic::KMeansClustering;

TEST(KMeansRandomTest, FirstValuesOfSeedZero) {
    KMeansRandom random(0);
    EXPECT_EQ(random.next(), 1442695040888963407ULL);
    EXPECT_EQ(random.next(), 1876011003808476466ULL);
    EXPECT_EQ(random.next(), 11166244414315200793ULL);
}

TEST(KMeansRandomTest, BoundedDrawsStayInRange) {
    KMeansRandom random(7);
    // A bound of 1 leaves 0 as the only permitted draw.
    for (std::uint64_t bound : {1ULL, 2ULL, 3ULL, 5ULL, 1000ULL}) {
        for (int i = 0; i < 50; ++i) EXPECT_LT(random.below(bound), bound);
    }
    // The high half of the 128-bit product: 1442695040888963407 × 10 >> 64.
    KMeansRandom first(0);
    // The product is about 1.44e19, below 2^64 at about 1.84e19, so its high half is 0.
    EXPECT_EQ(first.below(10), 0U);
}

TEST(KMeansClusteringTest, KnownLabelsAndSeedDefault) {
    const std::vector<std::vector<double>> rows = {{1, 0}, {0.9, 0.1}, {0, 1}, {0.1, 0.9}, {-1, 0}};
    const auto seeded = KMeansClustering::cluster(rows, 2, 100, 0);
    EXPECT_EQ(seeded.labels, (std::vector<std::int64_t>{0, 0, 1, 1, 1}));
    EXPECT_EQ(seeded.centroids.rows, 2U);
    // Leaving out the seed must give the same result as passing 0.
    const auto unseeded = KMeansClustering::cluster(rows, 2, 100);
    EXPECT_EQ(unseeded.labels, seeded.labels);
    EXPECT_EQ(unseeded.centroids, seeded.centroids);
}

TEST(KMeansClusteringTest, DegenerateInputs) {
    // No rows give no labels, rows without values share label 0, and a request for zero clusters
    // still puts every row in cluster 0. More clusters than rows gives each row its own.
    EXPECT_TRUE(KMeansClustering::cluster({}, 2, 100).labels.empty());
    EXPECT_EQ(KMeansClustering::cluster({{}, {}}, 2, 100).labels, (std::vector<std::int64_t>{0, 0}));
    EXPECT_EQ(KMeansClustering::cluster({{1}, {2}}, 0, 100).labels, (std::vector<std::int64_t>{0, 0}));
    const auto own = KMeansClustering::cluster({{3, 4}, {0, 2}}, 5, 100);
    EXPECT_EQ(own.labels, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(own.centroids.data, (std::vector<double>{3, 4, 0, 2}));  // not normalised
}

TEST(KMeansClusteringTest, TinyRowsTakePartUnnormalised) {
    // Zero iterations return the initial centroids: shuffled rows, tiny ones as given.
    const auto result = KMeansClustering::cluster({{1e-12, 0}, {1e-12, 0}, {1e-12, 0}}, 2, 0);
    EXPECT_EQ(result.centroids.data, (std::vector<double>{1e-12, 0, 1e-12, 0}));
}
