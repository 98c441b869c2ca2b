/*
 * Publishes the 160ms fixture models to a test hub, lets the engine download, load and run them,
 * and separately checks the shape of the default base folder.
 */
#include "ombrisonic/asr/streaming/StreamingEouAsrManager.h"

#include "HubFixture.h"
#include "LogCapture.h"
#include "ToneCode.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace streaming_eou_download_tests {

namespace fs = std::filesystem;

class StreamingEouDownloadTest : public dltest::HubTest {};

TEST_F(StreamingEouDownloadTest, DownloadsThenLoadsIntoTheDoubledFamilyFolder) {
    const Repo repo = StreamingChunkSize::ms160.repo();
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("asr/eou/160ms"))) {
        const std::string name = entry.path().filename().string();
        // A file is published under the repo's sub-path when there is one, otherwise under its
        // bare name.
        files[repo.subPath() ? *repo.subPath() + "/" + name : name] = dltest::readFile(entry.path());
    }
    publish(repo.remotePath(), "main", files);

    dltest::LogCapture logs;
    StreamingEouAsrManager engine(platform::ml::ModelConfiguration{}, StreamingChunkSize::ms160, 1280, false);
    const fs::path base = models / "parakeet-eou-streaming";
    engine.loadModels(base);
    // loadModels appends the family folder and the chunk folder to the base it is given. This base
    // already ends in the family name, so the name appears twice in the path.
    const fs::path modelFolder = base / "parakeet-eou-streaming" / "160ms";
    EXPECT_TRUE(fs::exists(modelFolder / "streaming_encoder.onnx"));
    EXPECT_TRUE(logs.contains("Loading CoreML models from " + modelFolder.string() + "..."));
    EXPECT_TRUE(logs.contains("Models loaded successfully."));

    // Four frames, with a code only in the second; finish() must turn that into one word.
    std::vector<int> codes(4, -1);
    codes[1] = 9;
    engine.appendSamples(asrtest::toneFrames(codes, 640));
    EXPECT_EQ(engine.finish(), "hello");
}

TEST(StreamingEouDefaultFolderTest, FamilyFolderUnderTheModelsFolder) {
    const fs::path base = StreamingEouAsrManager::defaultBaseFolder();
    EXPECT_EQ(base.filename(), "parakeet-eou-streaming");
    EXPECT_EQ(base.parent_path().filename(), "Models");
}

}  // namespace streaming_eou_download_tests
}  // namespace ombrisonic
