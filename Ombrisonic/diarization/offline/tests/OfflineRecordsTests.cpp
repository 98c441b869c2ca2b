/*
 * Checks how cluster and embedding counts are derived from the records, including the fallbacks
 * for empty data.
 */
#include "ombrisonic/diarization/offline/OfflineRecords.h"

#include <gtest/gtest.h>

using ombrisonic::FlatMatrix;
using ombrisonic::VBxOutput;

namespace {

FlatMatrix<double> recordsMatrix(std::size_t rows, std::size_t columns, std::vector<double> values) {
    FlatMatrix<double> m(rows, columns);
    // Replaces the storage without a size check, so pass rows * columns values, row by row.
    m.data = std::move(values);
    return m;
}

}  // namespace

TEST(VBxOutputTest, ActiveClustersExcludeTheEpsilon) {
    VBxOutput output;
    output.pi = {0.5, 0.5, 1e-7, 0.0};
    EXPECT_EQ(output.activeClusterCount(), 2);
    // Without pi the count falls back to numClusters.
    output.pi.clear();
    output.numClusters = 4;
    EXPECT_EQ(output.activeClusterCount(), 4);
}

TEST(VBxOutputTest, AssignedClustersCountFirstMaxima) {
    VBxOutput output;
    // The rows peak in columns 1, 0 and 1, which makes two distinct clusters.
    output.gamma = recordsMatrix(3, 2, {0.2, 0.8, 0.9, 0.1, 0.3, 0.7});
    EXPECT_EQ(output.assignedClusterCount(), 2);
    output.gamma = recordsMatrix(1, 2, {0.5, 0.5});
    EXPECT_EQ(output.assignedClusterCount(), 1);
    // With no columns to search, the size of pi is the count.
    output.gamma = FlatMatrix<double>(2, 0);
    output.pi = {0.4, 0.3, 0.3};
    EXPECT_EQ(output.assignedClusterCount(), 3);
}

TEST(PreparedDiarizationTest, EmptyHasNoEmbeddings) {
    EXPECT_EQ(ombrisonic::PreparedDiarization{}.embeddingCount(), 0);
}
