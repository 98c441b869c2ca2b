/*
 * Checks that the PLDA transform turns 256-value embeddings into 128-value rows in input order, in
 * batches of at most 32, and rejects wrong lengths. Inputs come from pldaRow, whose values
 * identify their row and column, and the fixture model's call counter shows how often the model
 * ran.
 */
#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/diarization/offline/clustering/PLDATransform.h"

#include "TestSupport.h"
#include "platform/ml/Model.h"

#include <gtest/gtest.h>

using ombrisonic::PLDATransform;

namespace {

std::shared_ptr<platform::ml::Model> pldaFixture() {
    // All tests share this one model and so its call counter, which is why they compare
    // differences instead of absolute counts.
    static const auto model = platform::ml::Model::load(tvtest::fixturePath("diarization/offline/PldaRho.onnx"));
    return model;
}

std::vector<float> pldaRow(std::size_t i) {
    std::vector<float> row(256);
    // Row 2 holds 2000 to 2255, for example. The largest value used, 69255, is still exact in a
    // float, so results can be compared with EXPECT_EQ.
    for (std::size_t d = 0; d < row.size(); ++d) row[d] = static_cast<float>(i * 1000 + d);
    return row;
}

}  // namespace

TEST(PLDATransformTest, SeventyEmbeddingsComeBackInOrder) {
    PLDATransform plda(pldaFixture(), {1.0, 2.0});
    std::vector<std::vector<float>> embeddings;
    for (std::size_t i = 0; i < 70; ++i) embeddings.push_back(pldaRow(i));
    const auto before = pldaFixture()->runStatistics().calls;
    const auto rows = plda.transform(embeddings);
    EXPECT_EQ(pldaFixture()->runStatistics().calls - before, 4U);  // warm-up, 32, 32, 6
    ASSERT_EQ(rows.size(), 70U);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 128U);
        // The first and last outputs equal inputs 0 and 127 of the same row, so a swapped or
        // shifted batch would show up here.
        EXPECT_EQ(rows[i].front(), static_cast<double>(i * 1000));
        EXPECT_EQ(rows[i].back(), static_cast<double>(i * 1000 + 127));
    }
    EXPECT_EQ(plda.phiParameters(), (std::vector<double>{1.0, 2.0}));
}

TEST(PLDATransformTest, WrongLengthsAndEmptyInput) {
    PLDATransform plda(pldaFixture(), {});
    const auto before = pldaFixture()->runStatistics().calls;
    EXPECT_TRUE(plda.transform(std::vector<std::vector<float>>{}).empty());
    try {
        plda.transform(std::vector<std::vector<float>>{pldaRow(0), std::vector<float>(255)});
        FAIL();
    } catch (const ombrisonic::OfflineDiarizationError& error) {
        EXPECT_STREQ(error.what(), "Invalid configuration: Expected 256-dim embeddings, got 255");
    }
    // The count is unchanged although the first row was valid: lengths are checked before the
    // model runs, and empty input does not run it either.
    EXPECT_EQ(pldaFixture()->runStatistics().calls, before);
    const std::vector<float> single(100);
    EXPECT_THROW(plda.transform(std::span<const float>(single)), ombrisonic::OfflineDiarizationError);
    const auto row = pldaRow(2);
    EXPECT_EQ(plda.transform(std::span<const float>(row)).at(5), 2005.0);
    // One row more than a batch of 32 may hold.
    std::vector<std::vector<float>> tooMany(33, pldaRow(0));
    EXPECT_THROW(plda.transformBatch(tooMany), ombrisonic::OfflineDiarizationError);
}

TEST(PLDATransformTest, Score) {
    std::vector<double> a(128, 0.0);
    a[3] = 2.0;
    a[7] = -1.0;
    // The score is normalised: the plain dot product would be 4 + 1 = 5. A zero vector scores 0
    // instead of dividing by its zero length, and so do vectors of length 100, even identical
    // ones.
    EXPECT_NEAR(PLDATransform::score(a, a), 1.0, 1e-12);
    EXPECT_EQ(PLDATransform::score(a, std::vector<double>(128, 0.0)), 0.0);
    EXPECT_EQ(PLDATransform::score(std::vector<double>(100, 1.0), std::vector<double>(100, 1.0)), 0.0);
}
