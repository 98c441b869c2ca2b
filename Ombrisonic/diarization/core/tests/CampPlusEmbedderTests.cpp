/*
 * Checks the embedder end to end on synthetic voices, its cosine and feature normalisation on
 * small hand-made values, and model loading and download against fixture files and a test hub.
 */
#include "ombrisonic/diarization/CampPlusEmbedder.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/Repo.h"

#include "DiarizationVoices.h"
#include "HubFixture.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ombrisonic::ASRError;
using ombrisonic::CampPlusEmbedder;
using ombrisonic::CampPlusModels;
namespace ml = platform::ml;

// Half a second of the voice, then half a second of silence, twice.
std::vector<float> speechAndPauses(int voice) {
    // 8100 samples, so the voice covers 0 to 8100 and 16200 to 24300 of a recording of 32400.
    const std::int64_t half = 270 * 30;
    return dltest::voiceRecording({{voice, 0, half}, {voice, 2 * half, 3 * half}}, 4 * half);
}

CampPlusEmbedder fixtureEmbedder() {
    return CampPlusEmbedder(CampPlusModels::load(tvtest::fixturePath("diarization")));
}

TEST(CampPlusEmbedder, SameVoiceAlikeOtherVoicesApart) {
    auto embedder = fixtureEmbedder();
    const auto a = embedder.embed(speechAndPauses(0));
    const auto again = embedder.embed(speechAndPauses(0));
    const auto b = embedder.embed(speechAndPauses(2));
    ASSERT_EQ(a.size(), CampPlusEmbedder::embeddingDim);
    // cosine does not divide by the lengths, as the next test shows, so a value of 1 also proves
    // that embed returns unit vectors.
    EXPECT_NEAR(CampPlusEmbedder::cosine(a, a), 1.0F, 1e-5);
    // A second run on the same embedder has to agree, so the first must leave nothing behind that
    // changes the result.
    EXPECT_NEAR(CampPlusEmbedder::cosine(a, again), 1.0F, 1e-5);
    // Without the mean normalisation the feature offset would make these alike.
    EXPECT_LT(CampPlusEmbedder::cosine(a, b), 0.05F);
}

TEST(CampPlusEmbedder, CosineOverTheShorterList) {
    // A plain dot product over the two shared positions: 1 * 4 + 2 * 5 = 14, with the 3 ignored.
    EXPECT_FLOAT_EQ(CampPlusEmbedder::cosine(std::vector<float>{1, 2, 3}, std::vector<float>{4, 5}), 14.0F);
    EXPECT_EQ(CampPlusEmbedder::cosine({}, std::vector<float>{1}), 0.0F);
}

TEST(CampPlusEmbedder, FeatureNormalisation) {
    ml::MultiArray features({1, 2, 2}, ml::DataType::float32);
    auto* v = features.data<float>();
    v[0] = 1;
    v[1] = 10;
    v[2] = 3;
    v[3] = 30;
    CampPlusEmbedder::normalizeFeatures(features);
    // The mean of each feature over the two frames is removed in place: 1 and 3 have mean 2 and
    // become -1 and 1, while 10 and 30 have mean 20 and become -10 and 10. The spread is not
    // scaled.
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{-1, -10, 1, 10}));

    // The shape is acceptable here, so the element type alone must cause the error.
    ml::MultiArray half({1, 2, 80}, ml::DataType::float16);
    try {
        CampPlusEmbedder::normalizeFeatures(half);
        FAIL() << "no error";
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(),
                     "ASR processing failed: CAM++ preprocessor features: expected float32 [1, T, 80], got float16 "
                     "[1, 2, 80]");
    }
    // Right type, but the leading dimension of 1 is absent.
    ml::MultiArray flat({2, 80}, ml::DataType::float32);
    EXPECT_THROW(CampPlusEmbedder::normalizeFeatures(flat), ASRError);
    // With zero frames there is no mean to take, and the call has to accept that quietly.
    ml::MultiArray empty({1, 0, 80}, ml::DataType::float32);
    EXPECT_NO_THROW(CampPlusEmbedder::normalizeFeatures(empty));
}

TEST(CampPlusModels, LoadingNeedsBothModels) {
    EXPECT_TRUE(CampPlusModels::modelsExist(tvtest::fixturePath("diarization")));
    tvtest::ScratchDir scratch;
    EXPECT_FALSE(CampPlusModels::modelsExist(scratch.path()));
    try {
        CampPlusModels::load(scratch.path());
        FAIL() << "no error";
    } catch (const ASRError& error) {
        // Neither model is in the scratch folder; the error names the preprocessor.
        EXPECT_STREQ(error.what(), "ASR processing failed: CAM++ model not found: CamPlusPreprocessor_v2");
    }
}

class CampPlusDownload : public dltest::HubTest {};

TEST_F(CampPlusDownload, FetchesIntoTheCacheOnceThenReusesIt) {
    // Set before load() so that the download goes to the test hub and the cache lands in the
    // scratch folder.
    const ombrisonic::ScopedEnvironment env2{{"REGISTRY_URL", hub.baseURL()}, {"XDG_DATA_HOME", scratch.path().string()}};
    const auto repo = ombrisonic::Repo::campPlus;
    publish(repo.remotePath(), repo.revision(),
            {{"CamPlusPreprocessor_v2.onnx", dltest::readFile(tvtest::fixturePath("diarization/CamPlusPreprocessor_v2.onnx"))},
             {"CamPlusPlus_v2.onnx", dltest::readFile(tvtest::fixturePath("diarization/CamPlusPlus_v2.onnx"))}});
    // Has to exist before load() to catch the messages checked below.
    dltest::LogCapture log;
    auto embedder = CampPlusEmbedder::load();
    EXPECT_TRUE(log.contains("Downloading CAM++ models from HuggingFace..."));
    EXPECT_TRUE(log.contains("Loaded CAM++ speaker-embedding models"));
    EXPECT_EQ(embedder->embed(speechAndPauses(1)).size(), 192U);
    const auto folder = scratch.path() / "Ombrisonic" / "Models" / "campplus";
    // The files are in place after load(), so this call returns the same folder and logs that they
    // are present.
    EXPECT_EQ(CampPlusModels::download(false), folder);
    EXPECT_TRUE(log.contains("CAM++ models already present at: " + folder.string()));
}

}  // namespace
