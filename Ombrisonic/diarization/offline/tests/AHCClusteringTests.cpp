/*
 * Checks the labels of AHC clustering on small inputs, and the messages it logs for unusual
 * thresholds and for a failure of the linkage core. The LogCapture has to exist before the calls
 * whose messages are looked up.
 */
#include "ombrisonic/diarization/offline/clustering/AHCClustering.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <limits>

using ombrisonic::AHCClustering;

namespace {

const double ahcNaN = std::numeric_limits<double>::quiet_NaN();

struct AHCCase {
    const char* name;
    std::vector<std::vector<double>> embeddings;
    double threshold;
    std::vector<std::int64_t> labels;
};

}  // namespace

TEST(AHCClusteringTest, KnownLabels) {
    // Opposite unit vectors lie exactly 2 apart, so threshold 2.0 joins the two pairs and 0.5 does
    // not. With a NaN threshold only rows of the same direction share a label, as {2, 0} and {1,
    // 0} do.
    const std::vector<AHCCase> cases = {
        {"none", {}, 0.6, {}},
        {"one", {{1, 2}}, 0.6, {0}},
        {"empty rows", {{}, {}}, 0.6, {0, 0}},
        {"pairs 0.5", {{1}, {1}, {-1}, {-1}}, 0.5, {0, 0, 1, 1}},
        {"pairs 2", {{1}, {1}, {-1}, {-1}}, 2.0, {0, 0, 0, 0}},
        {"three 0.6", {{1, 0}, {0, 1}, {0.9, 0.1}}, 0.6, {0, 1, 0}},
        {"three nan", {{1, 0}, {0, 1}, {0.9, 0.1}}, ahcNaN, {0, 1, 2}},
        {"same direction nan", {{2, 0}, {0, 1}, {1, 0}}, ahcNaN, {0, 1, 0}},
        {"zero vector", {{0, 0}, {1, 0}, {0, 1}}, 0.9, {0, 1, 2}},
        {"above 2 clamps", {{1, 0}, {0, 1}, {-1, 0}}, 3.0, {0, 0, 0}},
    };
    dltest::LogCapture capture;
    for (const auto& item : cases) {
        EXPECT_EQ(AHCClustering{}.cluster(item.embeddings, item.threshold), item.labels) << item.name;
    }
    EXPECT_TRUE(capture.contains("Clustering threshold is NaN; disabling AHC merging"));
    EXPECT_TRUE(capture.contains("Clustering threshold 3.0 outside [0, 2]; clamping"));
}

TEST(AHCClusteringTest, CoreFailureGivesEveryEmbeddingItsOwnCluster) {
    dltest::LogCapture capture;
    // The first and third rows are identical and would merge at 2.0; separate labels prove the
    // fallback was taken.
    const auto labels = AHCClustering{}.cluster({{1, 0}, {std::numeric_limits<double>::infinity(), 0}, {1, 0}}, 2.0);
    EXPECT_EQ(labels, (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_TRUE(capture.contains("fastcluster failed with status 5"));
}
