/*
 * Runs Nemotron3Models::loadFromHuggingFace against the hub of the test fixture and then inspects
 * what landed on disk. Each test publishes a set of files, loads the low preset, and checks the
 * cache folder together with a marker file that names the weights release. The marker ties the
 * cases together: a matching one lets a second load skip the hub, an older one forces replacement,
 * and a failed load must not leave one behind.
 */
#include "ombrisonic/diarization/nemotron3/Nemotron3Models.h"

#include "HubFixture.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace nemotron3_download_tests {

namespace fs = std::filesystem;

class Nemotron3DownloadTest : public dltest::HubTest {
protected:
    // The low preset's model and silence embedding, beside files no load of it may fetch.
    void publishRepository() {
        const fs::path fixtures = tvtest::fixturePath("diarization/streaming/nemotron3");
        // The marker file is not published, so a marker found after a load was written by the
        // loader itself.
        publish("Glimmerstrands/nemotron-3-diarization-coreml", "main",
                {{"monolithic/v2/Nemotron3Diarizer_low.onnx", dltest::readFile(fixtures / "Nemotron3Diarizer_low.onnx")},
                 {"monolithic/v2/Nemotron3Diarizer_fast.onnx", "other preset"},
                 {"split/Nemotron3Diarizer_s32_split.onnx", "split graph"},
                 {"pre_encode_proj_t.bin", "projection"},
                 {"learnable_sil_emb.bin", dltest::readFile(fixtures / "learnable_sil_emb.bin")}});
    }

    // The cache folder is named without the owner or the "-coreml" suffix of the published
    // repository.
    fs::path repository() const { return models / "nemotron-3-diarization"; }
    std::string marker() const { return dltest::readFile(repository() / ".ombrisonic-nemotron3-weights"); }
};

TEST_F(Nemotron3DownloadTest, FetchesOnlyThePresetModelAndItsAssets) {
    publishRepository();
    std::vector<double> fractions;
    const auto loaded = Nemotron3Models::loadFromHuggingFace(
        Nemotron3Config::low(), models, platform::ml::ComputeUnits::cpuOnly,
        [&](const DownloadProgress& progress) { fractions.push_back(progress.fractionCompleted); });
    // Index 511 is the last of the 512 values, so this also shows the embedding was read to its
    // end.
    EXPECT_EQ(loaded.silenceEmbedding()[511], -1.0F);
    EXPECT_TRUE(fs::exists(repository() / "monolithic/v2/Nemotron3Diarizer_low.onnx"));
    EXPECT_FALSE(fs::exists(repository() / "monolithic/v2/Nemotron3Diarizer_fast.onnx"));
    EXPECT_FALSE(fs::exists(repository() / "split"));
    EXPECT_FALSE(fs::exists(repository() / "pre_encode_proj_t.bin"));
    EXPECT_EQ(marker(), "ga-2026-09-23\n");
    // One request for the low model and one for the silence embedding; a third would mean that an
    // unneeded file was fetched.
    EXPECT_EQ(fileRequests(), 2U);
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

    // A second load finds everything in place and asks the hub for nothing.
    const auto before = hub.requests().size();
    Nemotron3Models::loadFromHuggingFace(Nemotron3Config::low(), models, platform::ml::ComputeUnits::cpuOnly);
    EXPECT_EQ(hub.requests().size(), before);
}

TEST_F(Nemotron3DownloadTest, AnotherWeightsReleaseIsReplaced) {
    publishRepository();
    // Both files already exist under their final names, so a check for presence alone would keep
    // them. Only the older release in the marker tells the loader to fetch again.
    dltest::writeFile(repository() / "monolithic/v2/Nemotron3Diarizer_low.onnx", "stale weights");
    dltest::writeFile(repository() / "learnable_sil_emb.bin", "stale");
    dltest::writeFile(repository() / ".ombrisonic-nemotron3-weights", "ga-2025-01-01\n");
    dltest::LogCapture logs;
    const auto loaded =
        Nemotron3Models::loadFromHuggingFace(Nemotron3Config::low(), models, platform::ml::ComputeUnits::cpuOnly);
    // The marker's trailing newline must be stripped before the release goes into this message.
    EXPECT_TRUE(logs.contains("Cached Nemotron 3 models are from ga-2025-01-01; replacing with ga-2026-09-23."));
    EXPECT_EQ(loaded.silenceEmbedding().size(), 512U);
    EXPECT_EQ(dltest::readFile(repository() / "monolithic/v2/Nemotron3Diarizer_low.onnx"),
              dltest::readFile(tvtest::fixturePath("diarization/streaming/nemotron3/Nemotron3Diarizer_low.onnx")));
    EXPECT_EQ(marker(), "ga-2026-09-23\n");
}

TEST_F(Nemotron3DownloadTest, AMissingModelOnTheHubIsThrownAndLeavesNoMarker) {
    // Only the embedding is on the hub, so the load cannot get its model.
    publish("Glimmerstrands/nemotron-3-diarization-coreml", "main", {{"learnable_sil_emb.bin", "x"}});
    EXPECT_ANY_THROW(
        Nemotron3Models::loadFromHuggingFace(Nemotron3Config::low(), models, platform::ml::ComputeUnits::cpuOnly));
    // A marker here would label an incomplete folder as a finished release.
    EXPECT_FALSE(fs::exists(repository() / ".ombrisonic-nemotron3-weights"));
}

}  // namespace nemotron3_download_tests
}  // namespace ombrisonic
