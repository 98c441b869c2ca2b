/*
 * Runs the manager end to end on small fixture models, with audio that encodes which token each
 * frame should give. paraformerCodedAudio writes a channel number into every frame, and the
 * expected text follows from those numbers. The tests cover both precisions, the frame and token
 * limits, timestamps, file input, loading through a hub fixture and the error of each model step.
 */
#include "ombrisonic/asr/paraformer/ParaformerManager.h"

#include "ombrisonic/asr/ASRError.h"
#include "AudioTestSignals.h"
#include "HubFixture.h"
#include "LogCapture.h"
#include "ombrisonic/foundation/Repo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <span>
#include <utility>
#include <string>
#include <vector>

namespace paraformer_manager_tests {

using ombrisonic::ParaformerManager;
using ombrisonic::ParaformerModels;
using ombrisonic::ParaformerPrecision;

// Each 10 ms frame opens with channel/100: the fixture encoder one-hot-codes that channel.
std::vector<float> paraformerCodedAudio(const std::vector<int>& channels) {
    // 160 samples are 10 ms at 16 kHz. Only the first sample of a frame carries the code, so
    // channel 3 is a sample of 0.03 followed by 159 zeros.
    std::vector<float> audio(channels.size() * 160, 0.0f);
    for (std::size_t i = 0; i < channels.size(); ++i) audio[i * 160] = static_cast<float>(channels[i]) / 100.0f;
    return audio;
}

ParaformerManager paraformerFixtureManager(ParaformerPrecision precision, const char* set = "asr/paraformer") {
    return ParaformerManager(ParaformerModels::load(tvtest::fixturePath(set), precision));
}

TEST(ParaformerManager, KnownTextInBothPrecisions) {
    struct Case {
        const char* name;
        std::vector<int> channels;
        std::string text;
    };
    // Plain text keeps "@@" as it is; only the timestamp path joins such pieces. Special ids do
    // fire and reach the decoder, and are dropped when the ids become text.
    const Case cases[] = {
        // Weight 1 per coded frame: one token each.
        {"whole weights", {3, 0, 4}, "你好"},
        // Channels 16-31 weigh 0.5 and fold onto token c - 16: two halves make one token.
        {"half weights", {23, 23, 8, 0}, "ab@@c"},
        {"word marks", {9, 9 + 16, 9 + 16}, "d d"},
        {"silence", {0, 0, 0}, ""},
        {"special ids", {1, 2}, ""},
    };
    // The half set's encoder gives float16 frames.
    const std::pair<ParaformerPrecision, const char*> sets[] = {{ParaformerPrecision::fp16, "asr/paraformer"},
                                                                {ParaformerPrecision::int8, "asr/paraformer"},
                                                                {ParaformerPrecision::fp16, "asr/paraformer-half"}};
    for (const auto& [precision, set] : sets) {
        SCOPED_TRACE(set);
        ParaformerManager manager = paraformerFixtureManager(precision, set);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const auto audio = paraformerCodedAudio(c.channels);
            EXPECT_EQ(manager.transcribe(std::span<const float>(audio)), c.text);
        }
    }
}

TEST(ParaformerManager, LongAudioIsCutAt512Frames) {
    // The token in frame 10 lies inside the limit and the one in frame 550 beyond it, so only the
    // first may show up in the text.
    std::vector<int> channels(600, 0);
    channels[10] = 3;
    channels[550] = 4;
    const auto audio = paraformerCodedAudio(channels);
    ParaformerManager manager = paraformerFixtureManager(ParaformerPrecision::int8);
    // Set up before transcribe, as the warning is logged during that call.
    dltest::LogCapture logs;
    EXPECT_EQ(manager.transcribe(std::span<const float>(audio)), "你");
    EXPECT_TRUE(logs.contains("audio too long (600 frames); truncating to 512"));
}

TEST(ParaformerManager, AtMost128TokensReachTheDecoder) {
    // All 200 frames fire. Token 127 is the last one inside the limit and gets its own character,
    // while 128 is the first one outside. An error of one in either direction changes the text.
    std::vector<int> channels(200, 3);
    channels[127] = 4;
    channels[128] = 5;
    const auto audio = paraformerCodedAudio(channels);
    ParaformerManager manager = paraformerFixtureManager(ParaformerPrecision::int8);
    std::string expected;
    for (int i = 0; i < 127; ++i) expected += "你";
    expected += "好";
    EXPECT_EQ(manager.transcribe(std::span<const float>(audio)), expected);
}

TEST(ParaformerManager, TimestampsJoinMarkedPiecesInOrder) {
    // 100 frames make exactly 1 s of audio, the upper bound checked below. Channel 7 gives a piece
    // ending in "@@", which has to merge with the one from channel 8, so three tokens become two
    // segments.
    std::vector<int> channels(100, 0);
    channels[20] = 7;
    channels[60] = 8;
    channels[80] = 3;
    const auto audio = paraformerCodedAudio(channels);
    ParaformerManager manager = paraformerFixtureManager(ParaformerPrecision::fp16, "asr/paraformer-half");
    const auto segments = manager.transcribeWithTimestamps(std::span<const float>(audio));
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].text(), "abc");
    EXPECT_EQ(segments[1].text(), "你");
    double previous = 0.0;
    // Checks order and bounds rather than exact times: a segment may start where the one before it
    // ended, but not earlier.
    for (const auto& segment : segments) {
        EXPECT_GE(segment.startTime(), previous);
        EXPECT_LE(segment.startTime(), segment.endTime());
        EXPECT_LE(segment.endTime(), 1.0);
        previous = segment.endTime();
    }
    // Without a fire there are no tokens, so the timestamp path returns before it builds segments.
    const auto silent = paraformerCodedAudio(std::vector<int>(50, 0));
    EXPECT_TRUE(manager.transcribeWithTimestamps(std::span<const float>(silent)).empty());
}

}  // namespace paraformer_manager_tests

namespace paraformer_manager_tests {

TEST(ParaformerManagerFile, AFileIsReadAtSixteenKilohertz) {
    tvtest::ScratchDir dir;
    const auto path = dir / "coded.wav";
    // Written as float32 so that the coded sample values reach the fixture encoder without
    // rounding to a coarser format.
    audiotest::writeWav(path, 16000, {paraformerCodedAudio({3, 0, 4, 0})}, platform::audio::WAVSampleFormat::float32);
    ParaformerManager manager = paraformerFixtureManager(ParaformerPrecision::int8);
    EXPECT_EQ(manager.transcribe(path), "你好");
    const auto segments = manager.transcribeWithTimestamps(path);
    ASSERT_EQ(segments.size(), 2u);
    // Neither piece ends in "@@", so the two tokens stay separate segments and together give the
    // full text.
    EXPECT_EQ(segments[0].text() + segments[1].text(), "你好");
    // A missing file must raise an error rather than return empty text; the type of the error is
    // left open.
    EXPECT_ANY_THROW(manager.transcribe(dir / "missing.wav"));
}

class ParaformerManagerHubTest : public dltest::HubTest {};

// Publishes every file of the fixture folder under the repo's remote path, then loads from there
// into the test's models directory. This covers the way from download to text.
TEST_F(ParaformerManagerHubTest, LoadDownloadsThenTranscribes) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(tvtest::fixturePath("asr/paraformer")))
        files[entry.path().filename().string()] = dltest::readFile(entry.path());
    publish(ombrisonic::Repo::paraformerLargeZh.remotePath(), "main", files);
    const auto manager = ParaformerManager::load(ParaformerPrecision::int8, {}, models);
    const auto audio = paraformerCodedAudio({3, 4});
    EXPECT_EQ(manager->transcribe(std::span<const float>(audio)), "你好");
    // The entry count shows that the vocabulary was loaded along with the models.
    EXPECT_EQ(manager->models().vocabulary.size(), 16u);
}

}  // namespace paraformer_manager_tests

namespace paraformer_manager_tests {

// Replaces one model at a time with a variant from the misnamed set while the others stay good.
// The run therefore gets as far as that step, and the message must name it.
TEST(ParaformerManagerErrors, AMissingOutputNamesItsStep) {
    namespace fs = std::filesystem;
    const std::pair<const char*, const char*> cases[] = {
        {"ParaformerPreprocessor", "Paraformer preprocessor produced no `features`"},
        {"ParaformerEncoder", "Paraformer encoder produced no `enc_out`"},
        {"ParaformerCifAlphas", "Paraformer CifAlphas produced no `alphas`"},
        {"ParaformerDecoder", "Paraformer decoder produced no `logits`"},
    };
    const auto audio = paraformerCodedAudio({3, 4});
    for (const auto& [model, message] : cases) {
        // Each case gets a fresh copy, so a replaced model does not carry over into the next case
        // or touch the shared fixtures.
        tvtest::ScratchDir dir;
        for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("asr/paraformer")))
            fs::copy_file(entry.path(), dir / entry.path().filename().string());
        const std::string file = std::string(model) + ".onnx";
        // The good file was copied in just before, and copy_file would fail on an existing target
        // without this option.
        fs::copy_file(tvtest::fixturePath("asr/paraformer-misnamed") / file, dir / file,
                      fs::copy_options::overwrite_existing);
        // Uses fp16 because the file names in the table are those this precision loads for the
        // encoder and decoder.
        ParaformerManager manager(ParaformerModels::load(dir.path(), ParaformerPrecision::fp16));
        try {
            manager.transcribe(std::span<const float>(audio));
            // Reached only if transcribe did not throw; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << model;
        } catch (const ombrisonic::ASRError& error) {
            EXPECT_EQ(error.code(), ombrisonic::ASRError::Code::processingFailed);
            EXPECT_EQ(error.detail().value_or(""), message);
        }
    }
}

}  // namespace paraformer_manager_tests
