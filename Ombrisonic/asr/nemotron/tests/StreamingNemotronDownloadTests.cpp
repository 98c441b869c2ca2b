/*
 * Publishes a model set on a test hub and checks how the engine fetches it, above all the newer
 * encoder, which the hub keeps apart from the rest. A test publishes files, lets the engine
 * download into a local models folder, then checks the folder, the log or the progress reports.
 * Decoding two tones tells which encoder was bound: the newer one gives the text "hello world",
 * the older one adds 100 to each id.
 */
#include "ombrisonic/asr/nemotron/StreamingNemotronAsrManager.h"

#include "HubFixture.h"
#include "LogCapture.h"
#include "ToneCode.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace nemotron_download_tests {

namespace fs = std::filesystem;

class NemotronDownloadTest : public dltest::HubTest {
protected:
    // The fixture set without its encoders, plus the newer encoder in its subfolder when asked.
    void publishSet(bool withEncoderV2) {
        const Repo repo = NemotronChunkSize::ms560.repo();
        const std::string prefix = repo.subPath() ? *repo.subPath() + "/" : "";
        const fs::path set = tvtest::fixturePath("asr/nemotron/nemotron-streaming/560ms");
        std::map<std::string, std::string> files;
        // The iterator does not enter subfolders, and a folder entry is not a regular file, so the
        // encoders stay out of the published set.
        for (const auto& entry : fs::directory_iterator(set)) {
            if (entry.is_regular_file()) files[prefix + entry.path().filename().string()] = dltest::readFile(entry.path());
        }
        if (withEncoderV2) {
            // The encoder subfolder sits at the top of the hub repository, beside the chunk sizes' folders.
            files["encoder-v2/560ms/encoder_int8_v2.onnx"] =
                dltest::readFile(set / "encoder" / "encoder_int8_v2.onnx");
        }
        publish(repo.remotePath(), "main", files);
    }

    fs::path repositoryFolder() const { return models / NemotronChunkSize::ms560.repo().folderName(); }
};

TEST_F(NemotronDownloadTest, FetchesTheNewerEncoderIntoPlaceInTwoProgressHalves) {
    publishSet(true);
    std::vector<double> fractions;
    StreamingNemotronAsrManager engine(platform::ml::ModelConfiguration{}, NemotronChunkSize::ms560);
    dltest::LogCapture logs;
    engine.loadModels(models, std::nullopt, [&](const DownloadProgress& progress) {
        fractions.push_back(progress.fractionCompleted);
    });
    EXPECT_TRUE(fs::exists(repositoryFolder() / "encoder" / "encoder_int8_v2.onnx"));
    EXPECT_FALSE(fs::exists(repositoryFolder() / "encoder-v2"));
    EXPECT_TRUE(logs.contains("Downloading encoder/encoder_int8_v2.mlmodelc for 560 ms..."));
    ASSERT_FALSE(fractions.empty());
    // The first report above 0.5 starts the second half. Each later report must stay at or above
    // 0.5, so progress may not start again from zero for the second download.
    const auto secondHalf = std::find_if(fractions.begin(), fractions.end(), [](double f) { return f > 0.5; });
    EXPECT_NE(secondHalf, fractions.begin());
    EXPECT_NE(secondHalf, fractions.end());
    for (auto it = fractions.begin(); it != secondHalf; ++it) EXPECT_LE(*it, 0.5);
    for (auto it = secondHalf; it != fractions.end(); ++it) {
        EXPECT_GE(*it, 0.5);
        EXPECT_LE(*it, 1.0);
    }

    engine.appendSamples(asrtest::toneFrames({9, 10}, 1280));
    EXPECT_EQ(engine.finish(), "hello world");
}

TEST_F(NemotronDownloadTest, KeepsTheCachedOlderEncoderWhenTheNewerCannotBeFetched) {
    publishSet(false);
    // Only the older encoder is in place locally and the hub offers none, so the failed fetch of
    // the newer one must end in a warning and not in an exception.
    fs::create_directories(repositoryFolder() / "encoder");
    fs::copy_file(tvtest::fixturePath("asr/nemotron/nemotron-streaming/560ms/encoder/encoder_int8.onnx"),
                  repositoryFolder() / "encoder" / "encoder_int8.onnx");
    dltest::LogCapture logs;
    StreamingNemotronAsrManager engine(platform::ml::ModelConfiguration{}, NemotronChunkSize::ms560);
    engine.loadModels(models);
    // The reason for the failure stands between the brackets and may vary, so only the text on
    // either side of it is checked.
    const auto warning = logs.find("Could not download encoder/encoder_int8_v2.mlmodelc (");
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->level, AppLogger::Level::warning);
    EXPECT_TRUE(warning->message.ends_with("); keeping the cached encoder/encoder_int8.mlmodelc")) << warning->message;
    EXPECT_FALSE(fs::exists(repositoryFolder() / "encoder" / "encoder_int8_v2.onnx"));
    engine.appendSamples(asrtest::toneFrames({9, 10}, 1280));
    engine.processBufferedAudio();
    const auto timings = engine.getTokenTimings();
    ASSERT_EQ(timings.size(), 2U);
    EXPECT_EQ(timings[0].tokenId, 109);  // the older encoder was bound
}

TEST_F(NemotronDownloadTest, TheMovedEncoderReplacesAnOlderOneInTheWay) {
    publishSet(true);
    // A file already sits at the target, so the move has to replace it. The test compares contents
    // because a mere existence check would also pass with the stale file.
    dltest::writeFile(repositoryFolder() / "encoder" / "encoder_int8_v2.onnx", "stale");
    StreamingNemotronAsrManager engine(platform::ml::ModelConfiguration{}, NemotronChunkSize::ms560);
    engine.downloadEncoderV2(NemotronChunkSize::ms560, repositoryFolder(), {});
    EXPECT_EQ(dltest::readFile(repositoryFolder() / "encoder" / "encoder_int8_v2.onnx"),
              dltest::readFile(tvtest::fixturePath("asr/nemotron/nemotron-streaming/560ms/encoder/encoder_int8_v2.onnx")));
    EXPECT_FALSE(fs::exists(repositoryFolder() / "encoder-v2"));
}

TEST_F(NemotronDownloadTest, WithoutAnyEncoderTheFailedFetchIsThrown) {
    publishSet(false);
    StreamingNemotronAsrManager engine(platform::ml::ModelConfiguration{}, NemotronChunkSize::ms560);
    // No encoder is cached to fall back on, so the error leaves loadModels() and the engine stays
    // unable to decode.
    EXPECT_ANY_THROW(engine.loadModels(models));
    EXPECT_THROW(engine.processBufferedAudio(), ASRError);
}

}  // namespace nemotron_download_tests
}  // namespace ombrisonic
