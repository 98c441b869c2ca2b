/*
 * Checks how a model folder for the transcribe-lite engine is loaded, using synthetic tables and
 * two small fixture models. A valid set is built in memory as a map from relative path to bytes,
 * so a test can drop or swap one entry before it is written to disk. Failed loads are turned into
 * their message text, which lets a table of damaged sets be compared in one loop. The hub test
 * publishes the same map and counts file requests to prove that a second load fetches nothing.
 */
#include "ombrisonic/asr/transcribe-lite/NemotronTranscribeLiteModels.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/foundation/Repo.h"
#include "HubFixture.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace transcribe_lite_models_tests {

namespace fs = std::filesystem;
using ombrisonic::ASRError;
using Models = ombrisonic::NemotronTranscribeLiteModels;

// Raw float32 bytes in the machine's own byte order. Value i is first + i, so a test can tell from
// a value which position was read: with first 0.5, index 3 holds 3.5.
std::string floatBytes(std::size_t count, float first = 0.0f) {
    std::vector<float> values(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i) values[i] = first + static_cast<float>(i);
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
}

// The count includes the leading "<blk>", so the numbered pieces run from 1 to count - 1 and piece
// i sits at index i. The mark is written as a JSON escape, which the parser has to decode.
std::string vocabularyJson(std::size_t count) {
    std::string json = "[\"<blk>\"";
    for (std::size_t i = 1; i < count; ++i) json += ",\"\\u2581w" + std::to_string(i) + "\"";
    return json + "]";
}

// The five files of a complete set, by path relative to the folder.
std::map<std::string, std::string> completeSet() {
    const fs::path models = tvtest::fixturePath("asr/transcribe-lite/coreml");
    // 32896 is 128 rows of 257 values. The window starts at 0.5 and the filter bank at 0, so
    // mixing up the two tables would show in the values.
    return {
        {"coreml/lite_encoder_w48.onnx", dltest::readFile(models / "lite_encoder_w48.onnx")},
        {"coreml/lite_ctc_head_w48.onnx", dltest::readFile(models / "lite_ctc_head_w48.onnx")},
        {"assets/vocab.json", vocabularyJson(23862)},
        {"assets/mel_window.bin", floatBytes(400, 0.5f)},
        {"assets/mel_filterbank.bin", floatBytes(32896)},
    };
}

// Files already in the folder stay, so a set with an entry removed needs a fresh folder.
void writeSet(const fs::path& folder, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) dltest::writeFile(folder / name, bytes);
}

// A load that succeeds returns "loaded", which matches no expected message and so shows up plainly
// in the comparison. Exceptions of another type escape and fail the test.
std::string loadFailure(const fs::path& folder) {
    try {
        Models::load(folder, platform::ml::ComputeUnits::cpuOnly);
    } catch (const ASRError& error) {
        EXPECT_EQ(error.code(), ASRError::Code::processingFailed);
        return error.detail().value_or("");
    }
    return "loaded";
}

TEST(NemotronTranscribeLiteModels, LoadsAndChecksTheFiveFiles) {
    tvtest::ScratchDir dir;
    writeSet(dir / "set", completeSet());
    // Has to exist before the load, or the log line checked at the end is missed.
    dltest::LogCapture logs;
    const Models models = Models::load(dir / "set", platform::ml::ComputeUnits::cpuOnly);
    EXPECT_EQ(models.vocabulary.size(), 23862u);
    EXPECT_EQ(models.vocabulary[0], "<blk>");
    EXPECT_EQ(models.vocabulary[7], "\u2581w7");
    ASSERT_EQ(models.melWindow.size(), 400u);
    EXPECT_EQ(models.melWindow[3], 3.5f);
    EXPECT_EQ(models.melFilterbank.size(), 32896u);
    EXPECT_EQ(models.melFilterbank[257], 257.0f);
    EXPECT_EQ(models.encoder->configuration().computeUnits, platform::ml::ComputeUnits::cpuOnly);
    EXPECT_TRUE(models.ctcHead->modelDescription().outputDescriptionsByName.count("token_ids"));
    EXPECT_TRUE(logs.contains("Loaded Nemotron 3.5 Transcribe Lite (vocab 23862)"));
}

TEST(NemotronTranscribeLiteModels, FaultyFilesAreRefusedWithTheirMessage) {
    struct Case {
        const char* file;
        std::string bytes;  // empty: the file is removed
        std::string message;
    };
    // Each case changes one file of a valid set. 401 floats pass the byte check and fail on the
    // count, while 400 floats plus one byte make 1601 bytes, not a multiple of 4, and fail as a
    // table. The missing models are reported under their .mlmodelc names although the files on
    // disk end in .onnx.
    const Case cases[] = {
        {"coreml/lite_encoder_w48.onnx", "", "Nemotron 3.5 Transcribe Lite model not found: coreml/lite_encoder_w48.mlmodelc"},
        {"coreml/lite_ctc_head_w48.onnx", "", "Nemotron 3.5 Transcribe Lite model not found: coreml/lite_ctc_head_w48.mlmodelc"},
        {"assets/mel_window.bin", floatBytes(401), "Unexpected mel table sizes: window 401, filterbank 32896"},
        {"assets/mel_window.bin", floatBytes(400) + "x", "mel_window.bin is not a float32 table"},
        {"assets/mel_filterbank.bin", floatBytes(10), "Unexpected mel table sizes: window 400, filterbank 10"},
        {"assets/vocab.json", vocabularyJson(23861), "Unexpected vocabulary size 23861, expected 23862"},
        {"assets/vocab.json", "{\"0\": \"a\"}", "Failed to parse vocab.json (expected a JSON array)"},
        {"assets/vocab.json", "[\"a\", 3]", "Failed to parse vocab.json (expected a JSON array)"},
    };
    tvtest::ScratchDir dir;
    int index = 0;
    for (const Case& c : cases) {
        const fs::path folder = dir / std::to_string(index++);
        auto files = completeSet();
        if (c.bytes.empty()) {
            files.erase(c.file);
        } else {
            files[c.file] = c.bytes;
        }
        writeSet(folder, files);
        EXPECT_EQ(loadFailure(folder), c.message) << c.file;
    }
}

// The table of faulty files cannot hold this case, since empty bytes there mean removal. Zero
// bytes are a whole number of floats, so the table reader accepts them.
TEST(NemotronTranscribeLiteModels, AnEmptyTableFileIsAnEmptyTable) {
    tvtest::ScratchDir dir;
    dltest::writeFile(dir / "empty.bin", "");
    EXPECT_TRUE(Models::loadFloatTable(dir / "empty.bin").empty());
}

// GoogleTest does not let TEST and TEST_F share a suite name, hence a class of its own.
class NemotronTranscribeLiteHubTest : public dltest::HubTest {};

TEST_F(NemotronTranscribeLiteHubTest, DownloadsOnceIntoTheModelsFolder) {
    publish(ombrisonic::Repo::nemotron35TranscribeLite.remotePath(), "main", completeSet());
    const Models first = Models::downloadAndLoad(platform::ml::ComputeUnits::cpuOnly, {}, models);
    EXPECT_EQ(first.vocabulary.size(), 23862u);
    EXPECT_TRUE(fs::exists(models / "nemotron-3.5-transcribe-lite" / "assets" / "mel_filterbank.bin"));
    // Taken after the first load, so an equal count later means that the second load made no file
    // request.
    const std::size_t requests = fileRequests();
    const Models second = Models::downloadAndLoad(platform::ml::ComputeUnits::cpuOnly, {}, models);
    EXPECT_EQ(second.melWindow, first.melWindow);
    EXPECT_EQ(fileRequests(), requests);
}

}  // namespace transcribe_lite_models_tests
