#include "ombrisonic/asr/multilingual/NemotronMultilingualDownload.h"

#include "HubFixture.h"
#include "ombrisonic/asr/ASRError.h"
#include "LogCapture.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Repo.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace multilingual_download_tests {

namespace fs = std::filesystem;

class MultilingualDownloadTest : public dltest::HubTest {
protected:
    // Source of both the published and the cached files, whatever chunk size a test names, so
    // contents can be compared byte for byte with it.
    const fs::path fixture = tvtest::fixturePath("asr/nemotron/multilingual/latin/1120ms");

    // The fixture variant under latin/<ms>ms, the v2 encoder in its own folder when asked.
    void publishVariant(int chunkMs, bool withEncoderV2, const std::string& tokenizerFile = "tokenizer.json") {
        // The plain encoder is published in every case, so a test that finds only encoder_v2.onnx
        // shows that the plain one was passed over.
        const std::string folder = "latin/" + std::to_string(chunkMs) + "ms/";
        std::map<std::string, std::string> files;
        for (const char* name : {"metadata.json", "encoder.onnx", "decoder_joint.onnx"}) {
            files[folder + name] = dltest::readFile(fixture / name);
        }
        files[folder + "tokenizer.json"] = dltest::readFile(fixture / tokenizerFile);
        if (withEncoderV2) {
            // On the hub the v2 encoder lies outside the latin folder, so the download has to
            // fetch it separately and move it in beside the other files.
            files["encoder-v2/" + std::to_string(chunkMs) + "ms/encoder_v2.onnx"] =
                dltest::readFile(fixture / "encoder_v2.onnx");
        }
        publish(Repo::nemotronMultilingual.remotePath(), "main", files);
    }

    // The folder the tests expect back, for example nemotron-multilingual/latin/1120ms under the
    // models folder. The language code is not part of it: "de" and "fr" both end up here.
    fs::path variantFolder(int chunkMs) const {
        return models / "nemotron-multilingual" / "latin" / (std::to_string(chunkMs) + "ms");
    }

    // A cached variant: metadata, the given tokenizer and encoder files.
    void cacheVariant(int chunkMs, const std::string& tokenizerFile, std::initializer_list<const char*> encoders) {
        // copy_file throws when the target exists, so a test can cache a given variant only once.
        const fs::path folder = variantFolder(chunkMs);
        fs::create_directories(folder);
        fs::copy_file(fixture / "metadata.json", folder / "metadata.json");
        fs::copy_file(fixture / tokenizerFile, folder / "tokenizer.json");
        for (const char* name : encoders) fs::copy_file(fixture / name, folder / name);
    }
};

// Covers a first download with nothing cached: the v2 encoder ends up next to the decoder, its own
// folder is gone, and no plain encoder is left.
TEST_F(MultilingualDownloadTest, FetchesTheVariantThenMovesTheV2EncoderIn) {
    publishVariant(1120, true);
    std::vector<double> fractions;
    const fs::path folder = downloadNemotronMultilingualVariant(
        "de", 1120, models, true, [&](const DownloadProgress& p) { fractions.push_back(p.fractionCompleted); });
    EXPECT_EQ(folder, variantFolder(1120));
    EXPECT_TRUE(fs::exists(folder / "encoder_v2.onnx"));
    EXPECT_FALSE(fs::exists(folder / "encoder.onnx"));
    EXPECT_TRUE(fs::exists(folder / "decoder_joint.onnx"));
    EXPECT_FALSE(fs::exists(folder / "encoder-v2"));
    ASSERT_FALSE(fractions.empty());
    // Progress is expected in two halves split at 0.5. The first value above 0.5 must exist and
    // must not be the very first report, so both halves are seen; nothing may exceed 1.0.
    const auto second = std::find_if(fractions.begin(), fractions.end(), [](double f) { return f > 0.5; });
    EXPECT_NE(second, fractions.begin());
    EXPECT_NE(second, fractions.end());
    for (auto it = fractions.begin(); it != second; ++it) EXPECT_LE(*it, 0.5);
    for (auto it = second; it != fractions.end(); ++it) EXPECT_LE(*it, 1.0);
}

// The v2 encoder is asked for here too, but none is published for 3000 ms, and the call has to
// settle for the plain encoder without an error.
TEST_F(MultilingualDownloadTest, ChunkSizeWithoutV2FetchesThePlainEncoder) {
    publishVariant(3000, false);
    const fs::path folder = downloadNemotronMultilingualVariant("en", 3000, models, true);
    EXPECT_TRUE(fs::exists(folder / "encoder.onnx"));
    EXPECT_FALSE(fs::exists(folder / "encoder_v2.onnx"));
}

TEST_F(MultilingualDownloadTest, CachedVariantMakesNoRequest) {
    // Metadata, tokenizer and one encoder are enough to count as cached; no decoder is placed
    // here, and still no request may be made.
    cacheVariant(1120, "tokenizer.json", {"encoder_v2.onnx"});
    dltest::LogCapture logs;
    const fs::path folder = downloadNemotronMultilingualVariant("fr", 1120, models, true);
    EXPECT_EQ(hub.requests().size(), 0u);
    EXPECT_TRUE(logs.contains("Using cached multilingual variant at " + folder.string()));
}

// A damaged tokenizer alone is fetched again, into a folder that otherwise counts as cached.
// Comparing bytes shows that the file was really replaced.
TEST_F(MultilingualDownloadTest, RepairsACorruptTokenizer) {
    publishVariant(1120, true);
    cacheVariant(1120, "tokenizer.json.corrupt", {"encoder_v2.onnx"});
    dltest::LogCapture logs;
    const fs::path folder = downloadNemotronMultilingualVariant("de", 1120, models, true);
    EXPECT_EQ(dltest::readFile(folder / "tokenizer.json"), dltest::readFile(fixture / "tokenizer.json"));
    EXPECT_FALSE(fs::exists(folder / "tokenizer.json.corrupt"));
    EXPECT_TRUE(logs.contains("Repaired tokenizer.json for latin/1120ms"));
}

TEST_F(MultilingualDownloadTest, FailedRepairKeepsTheCachedTokenizer) {
    cacheVariant(1120, "tokenizer.json.corrupt", {"encoder_v2.onnx"});
    // With the network ruled out the repair must fail; the call still returns, leaves the damaged
    // file as it was and logs a warning.
    DownloadUtils::setOfflineMode(true);
    dltest::LogCapture logs;
    const fs::path folder = downloadNemotronMultilingualVariant("de", 1120, models, true);
    EXPECT_EQ(dltest::readFile(folder / "tokenizer.json"), dltest::readFile(fixture / "tokenizer.json.corrupt"));
    const auto warning = logs.find("Could not re-download tokenizer.json (");
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(warning->level, AppLogger::Level::warning);
}

// The hub has no v2 encoder in either half. With a plain encoder in the cache the failure is only
// a warning and the folder is returned.
TEST_F(MultilingualDownloadTest, FailedV2KeepsACachedPlainEncoderOrThrows) {
    publishVariant(1120, false);
    cacheVariant(1120, "tokenizer.json", {"encoder.onnx"});
    dltest::LogCapture logs;
    EXPECT_EQ(downloadNemotronMultilingualVariant("de", 1120, models, true), variantFolder(1120));
    const auto warning = logs.find("Could not download encoder_v2.onnx (");
    ASSERT_TRUE(warning.has_value());
    // The cause of the failure stands between the two checked parts of the message, and its
    // wording is left open.
    EXPECT_TRUE(warning->message.ends_with("); keeping the cached encoder.onnx")) << warning->message;

    // Without the cached plain encoder there is nothing to fall back on, and the same call has to
    // throw although the hub does publish encoder.onnx.
    fs::remove(variantFolder(1120) / "encoder.onnx");
    EXPECT_ANY_THROW(downloadNemotronMultilingualVariant("de", 1120, models, true));
}

}  // namespace multilingual_download_tests
}  // namespace ombrisonic

namespace ombrisonic {
namespace multilingual_download_tests {

TEST_F(MultilingualDownloadTest, SplitEncoderIsFetchedOnce) {
    const fs::path split = tvtest::fixturePath("asr/nemotron/encoder-split");
    std::map<std::string, std::string> files;
    for (const char* name : {"encoder_frontend.onnx", "encoder_body_0_11.onnx", "encoder_body_12_23.onnx"}) {
        files[std::string("encoder-split/2240ms/") + name] = dltest::readFile(split / name);
    }
    publish(Repo::nemotronMultilingual.remotePath(), "main", files);
    const fs::path folder = downloadNemotronMultilingualSplitEncoder(models);
    EXPECT_EQ(folder, models / "nemotron-multilingual" / "encoder-split" / "2240ms");
    EXPECT_TRUE(fs::exists(folder / "encoder_body_12_23.onnx"));
    // Counted after the first download, so an equal count after the second call proves that the
    // files on disk were reused.
    const std::size_t requests = hub.requests().size();
    EXPECT_EQ(downloadNemotronMultilingualSplitEncoder(models), folder);
    EXPECT_EQ(hub.requests().size(), requests);
}

// The first name wins when its file exists, the second is the fallback, and with neither present
// the error names both files and the folder.
TEST_F(MultilingualDownloadTest, CompiledModelLocation) {
    EXPECT_EQ(nemotronMultilingualCompiledModel(fixture, "decoder_joint.onnx", "missing.onnx"),
              fixture / "decoder_joint.onnx");
    EXPECT_EQ(nemotronMultilingualCompiledModel(fixture, "missing.onnx", "joint.onnx"), fixture / "joint.onnx");
    try {
        nemotronMultilingualCompiledModel(fixture, "a.onnx", "b.onnx");
        ADD_FAILURE() << "error expected";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.detail(), "Could not find a.onnx or b.onnx in " + fixture.string());
    }
}

}  // namespace multilingual_download_tests
}  // namespace ombrisonic
