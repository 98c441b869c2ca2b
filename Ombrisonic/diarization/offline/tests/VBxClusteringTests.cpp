/*
 * Checks the VBx clustering on small hand-made features: the warm start, the stopping rule, the
 * psi fallback, the merging of surplus clusters and the later enforcement of a speaker count.
 * vbxWith sets up the iterations, tolerance and psi, and cluster takes features with initial
 * labels and returns soft assignments, weights, bounds and hard labels.
 */
#include "ombrisonic/diarization/offline/clustering/VBxClustering.h"

#include "LogCapture.h"
#include "ombrisonic/asr/ASRError.h"

#include <gtest/gtest.h>

#include <cmath>

using ombrisonic::FlatMatrix;
using ombrisonic::SpeakerCountConstraints;
using ombrisonic::VBxClustering;
using ombrisonic::VBxOutput;

namespace {

// The default psi has two entries to fit the 2-D features; other dimensions need their own vector.
VBxClustering vbxWith(std::int64_t maxIterations, double tolerance = 1e-4, std::vector<double> psi = {1, 1}) {
    VBxClustering vbx;
    vbx.config.vbx.maxIterations = maxIterations;
    vbx.config.vbx.convergenceTolerance = tolerance;
    vbx.psi = std::move(psi);
    return vbx;
}

// Two groups of 2-D features around (3, 0) and (−3, 0).
std::vector<std::vector<double>> vbxTwoGroups() {
    return {{3.1, 0.2}, {2.9, -0.1}, {3.0, 0.1}, {-3.0, 0.0}, {-2.8, 0.2}, {-3.2, -0.2}};
}

}  // namespace

TEST(VBxClusteringTest, ZeroIterationsGiveTheSmoothedWarmStart) {
    const auto output = vbxWith(0).cluster({{1, 0}, {0, 1}, {0, 2}}, {0, 5, 5});
    // Each row starts as a softmax over 7 for its own label and 0 for the other, which gives about
    // 0.9991 and 0.0009.
    const double high = std::exp(7.0) / (std::exp(7.0) + 1.0);
    EXPECT_TRUE(output.elbos.empty());
    EXPECT_EQ(output.numClusters, 2);
    // The weights start uniform, although one cluster holds one row and the other two.
    EXPECT_EQ(output.pi, (std::vector<double>{0.5, 0.5}));
    EXPECT_NEAR(output.gamma.at(0, 0), high, 1e-12);
    EXPECT_NEAR(output.gamma.at(0, 1), 1.0 - high, 1e-12);
    EXPECT_NEAR(output.gamma.at(1, 1), high, 1e-12);  // label 5 folded into the last column
    EXPECT_EQ(output.hardClusters, (std::vector<std::int64_t>{0, 1, 1}));
    EXPECT_FALSE(output.wasAdjusted);
}

TEST(VBxClusteringTest, NoWarmStartIsOneCluster) {
    const auto output = vbxWith(5).cluster({{1, 0}, {0, 1}}, {});
    EXPECT_EQ(output.numClusters, 1);
    // Without labels there is a single column, so each row belongs to it with weight 1.
    EXPECT_EQ(output.gamma.data, (std::vector<double>{1, 1}));
    EXPECT_EQ(output.hardClusters, (std::vector<std::int64_t>{0, 0}));
}

// With a tolerance of 1e-4 the second bound equals the first and ends the loop, so two are
// recorded. A difference of 0 is not below a tolerance of 0, so all 10 iterations run.
TEST(VBxClusteringTest, EqualElbosStopUnlessTheToleranceIsZero) {
    // One cluster: every iteration computes the same bound.
    EXPECT_EQ(vbxWith(10).cluster(vbxTwoGroups(), {0, 0, 0, 0, 0, 0}).elbos.size(), 2U);
    EXPECT_EQ(vbxWith(10, 0.0).cluster(vbxTwoGroups(), {0, 0, 0, 0, 0, 0}).elbos.size(), 10U);
}

TEST(VBxClusteringTest, PsiOfTheWrongLengthFallsBackToIdentity) {
    dltest::LogCapture capture;
    const auto fallback = vbxWith(20, 1e-4, {1, 1, 1}).cluster(vbxTwoGroups(), {0, 0, 0, 1, 1, 1});
    EXPECT_TRUE(capture.contains("PLDA psi dimension (3) mismatches rho dimension (2); falling back to identity"));
    // The default psi is already {1, 1}, so the fallback must repeat this run exactly, not just
    // approximately.
    const auto identity = vbxWith(20).cluster(vbxTwoGroups(), {0, 0, 0, 1, 1, 1});
    EXPECT_EQ(fallback.gamma, identity.gamma);
    EXPECT_EQ(fallback.elbos, identity.elbos);
}

TEST(VBxClusteringTest, SeparatedGroupsKeepTheirClustersAndTheBoundRises) {
    const auto output = vbxWith(20).cluster(vbxTwoGroups(), {0, 0, 0, 1, 1, 1});
    EXPECT_EQ(output.hardClusters, (std::vector<std::int64_t>{0, 0, 0, 1, 1, 1}));
    ASSERT_EQ(output.pi.size(), 2U);
    // Three of the six rows belong to each group, so each weight settles near one half.
    EXPECT_NEAR(output.pi[0], 0.5, 1e-4);
    ASSERT_GE(output.elbos.size(), 2U);
    // The bound may not fall between iterations; 1e-9 only allows for rounding.
    for (std::size_t i = 1; i < output.elbos.size(); ++i) EXPECT_GE(output.elbos[i], output.elbos[i - 1] - 1e-9);
}

TEST(VBxClusteringTest, AnOverSplitWarmStartMergesBack) {
    // 32-dimensional groups at +3 and −3 with a little deterministic noise; the
    // third warm-start cluster holds one point of the first group.
    std::vector<std::vector<double>> features;
    for (int t = 0; t < 6; ++t) {
        std::vector<double> row;
        // The noise term lies between -0.2 and 0.2: for t = 0 and d = 1 it is (3 % 5 - 2) * 0.1 =
        // 0.1, giving 3.1. Being computed, it is the same in every run.
        for (int d = 0; d < 32; ++d) row.push_back((t < 3 ? 3.0 : -3.0) + ((t * 7 + d * 3) % 5 - 2) * 0.1);
        features.push_back(row);
    }
    const auto output = vbxWith(20, 1e-4, std::vector<double>(32, 1.0)).cluster(features, {0, 0, 2, 1, 1, 1});
    // The column of the emptied cluster remains, so numClusters still says 3; assignedClusterCount
    // looks at the labels in use and finds 2.
    EXPECT_EQ(output.numClusters, 3);
    EXPECT_EQ(output.hardClusters[2], output.hardClusters[0]);
    EXPECT_EQ(output.assignedClusterCount(), 2);
}

TEST(VBxClusteringTest, SizesOutsideTheMatrixRoutinesThrow) {
    try {
        // 2^31 is one more than a signed 32-bit integer can hold. The feature data is empty, so
        // the size check has to come before any of it is read.
        VBxClustering::runVBx({}, std::int64_t{1} << 31, 1, {1}, FlatMatrix<double>(), 1, 1e-4, 0.07, 0.8, 7.0, 1);
        FAIL();
    } catch (const ombrisonic::ASRError& error) {
        EXPECT_STREQ(error.what(), "ASR processing failed: VBx frame count exceeds supported range");
    }
}

TEST(VBxClusteringTest, EnforcementReclustersOutsideTheBounds) {
    VBxOutput output;
    output.gamma = FlatMatrix<double>(4, 3);
    // Four rows of three columns, each with a single 1 that matches the hard labels 0, 0, 1 and 2.
    output.gamma.data = {1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    output.pi = {0.5, 0.25, 0.25};
    output.hardClusters = {0, 0, 1, 2};
    output.numClusters = 3;
    // The embeddings form two clear pairs, although the labels split the second pair into clusters
    // 1 and 2.
    const std::vector<std::vector<double>> embeddings = {{1, 0}, {0.9, 0.1}, {0, 1}, {0.1, 0.9}};

    // Three clusters lie within 1 to 3, so the result comes back unadjusted.
    const auto within = VBxClustering::enforceSpeakerCount(output, embeddings, SpeakerCountConstraints{std::nullopt, 1, 3});
    EXPECT_FALSE(within.wasAdjusted);
    EXPECT_EQ(within.hardClusters, output.hardClusters);

    const auto exact = VBxClustering::enforceSpeakerCount(output, embeddings, SpeakerCountConstraints{2, 2, 2});
    EXPECT_TRUE(exact.wasAdjusted);
    EXPECT_EQ(exact.originalClusterCount, 3);
    EXPECT_EQ(exact.numClusters, 2);
    // Labels are compared with each other because the numbering after reclustering is not part of
    // the contract.
    EXPECT_EQ(exact.hardClusters[0], exact.hardClusters[1]);
    EXPECT_EQ(exact.hardClusters[2], exact.hardClusters[3]);
    EXPECT_NE(exact.hardClusters[0], exact.hardClusters[2]);
    EXPECT_EQ(exact.centroids.rows, 2U);
    // Only the labels, centroids and counts are replaced. gamma and pi still describe the three
    // earlier clusters, so after an adjustment their columns do not correspond to the new labels.
    EXPECT_EQ(exact.gamma, output.gamma);
    EXPECT_EQ(exact.pi, output.pi);

    const auto unconstrained = VBxClustering::enforceSpeakerCount(output, embeddings, std::nullopt);
    EXPECT_FALSE(unconstrained.wasAdjusted);
}
