/*
 * Runs the manager and the model loader against small fixture models whose output follows from the
 * input samples. senseVoiceFrames encodes token ids as audio, so a test can choose the decoded ids
 * frame by frame and predict the text. Further tests cover the frame count fallback, the file
 * names per precision, the vocabulary forms and the loading errors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "LogCapture.h"
#include "TestSupport.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/sensevoice/SenseVoiceManager.h"

namespace ombrisonic {
namespace {

// One 160-sample frame per token id (0 the blank): the fixture preprocessor's frame code.
std::vector<float> senseVoiceFrames(const std::vector<int>& ids) {
    std::vector<float> samples;
    // Id 8 becomes 160 samples of 0.08.
    for (const int id : ids) samples.insert(samples.end(), 160, static_cast<float>(id) / 100.0f);
    return samples;
}

std::filesystem::path senseVoiceFixtures() { return tvtest::fixturePath("asr/sensevoice"); }

// The manager is returned directly from the constructor call, so it is built in the caller's
// variable and needs no move, which its mutex member would stand against.
SenseVoiceManager senseVoiceManager(SenseVoiceEncoderPrecision precision = SenseVoiceEncoderPrecision::fp16,
                                    std::int32_t language = 0) {
    return SenseVoiceManager(SenseVoiceModels::load(senseVoiceFixtures(), precision), language, 15);
}

// The ids 8 8 0 9 0 9 9 10 0 reduce to 8 9 9 10. The repeated 8 merges, while the blank between
// the 9s keeps "world" twice.
TEST(SenseVoiceManagerTest, TextTagsLanguageAndScores) {
    for (const auto precision : {SenseVoiceEncoderPrecision::fp16, SenseVoiceEncoderPrecision::int8}) {
        SCOPED_TRACE(std::string(rawValue(precision)));
        auto manager = senseVoiceManager(precision);
        EXPECT_EQ(manager.encoderFrameCounts(), (std::vector<std::int64_t>{32, 64, 1024}));
        const auto result = manager.transcribeDetailed(senseVoiceFrames({8, 8, 0, 9, 0, 9, 9, 10, 0}));
        EXPECT_EQ(result.text, "hello world world!");
        EXPECT_EQ(result.tags, (std::vector<std::string>{"zh", "HAPPY", "Speech", "withitn"}));
        EXPECT_EQ(result.language, "zh");
        EXPECT_EQ(result.emotion(), "HAPPY");
        EXPECT_EQ(result.event(), "Speech");
        ASSERT_EQ(result.scores.language.size(), 3u);  // zh, en, nospeech; not withitn
        EXPECT_EQ(result.scores.language[0].tag, "zh");
        // The logit of zh lies 5 above those of the two others, which gives about 148.4 / 150.4 =
        // 0.987.
        EXPECT_NEAR(result.scores.language[0].probability, std::exp(5.0) / (std::exp(5.0) + 2.0), 1e-5);
        EXPECT_EQ(result.scores.language[1].tag, "en");  // ties in id order
        ASSERT_EQ(result.scores.emotion.size(), 2u);
        // Here the lead is 1 over a single rival, so e / (e + 1) is about 0.731.
        EXPECT_NEAR(result.scores.emotion[0].probability, std::exp(1.0) / (std::exp(1.0) + 1.0), 1e-5);
    }
    // The same audio with language 1 yields "en", which shows that the constructor argument
    // reaches the encoder.
    EXPECT_EQ(senseVoiceManager(SenseVoiceEncoderPrecision::fp16, 1).transcribeDetailed(senseVoiceFrames({8})).language,
              "en");
}

// Covers the cut at the largest count and the choice of a smaller one. Tokens are placed in the
// last frame of the shorter inputs, so losing even one frame at the end would empty the text.
TEST(SenseVoiceManagerTest, LongAudioIsCutToTheLargestFrameCount) {
    auto manager = senseVoiceManager();
    std::vector<int> ids(1030, 0);
    ids[10] = 8;
    ids[1026] = 9;  // beyond frame 1024: dropped
    // The capture has to exist before transcribe runs, because the warning is logged during that
    // call.
    dltest::LogCapture logs;
    EXPECT_EQ(manager.transcribe(senseVoiceFrames(ids)), "hello");
    EXPECT_TRUE(logs.contains("Audio exceeds max length; truncating 1030 \u2192 1024 frames"));
    // 33 frames take the 64 bucket, 32 the 32 one: both decode every frame.
    std::vector<int> longer(33, 0);
    longer[32] = 12;
    EXPECT_EQ(manager.transcribe(senseVoiceFrames(longer)), "good");
    // A length equal to a count must use that count and not the next one.
    std::vector<int> exact(32, 0);
    exact[31] = 13;
    EXPECT_EQ(manager.transcribe(senseVoiceFrames(exact)), "bye");
}

TEST(SenseVoiceManagerTest, FallbackFrameCountsWithoutEnumeratedShapes) {
    const auto preprocessor = platform::ml::Model::load(senseVoiceFixtures() / "SenseVoicePreprocessor.onnx");
    // Its input has a symbolic length and no listed shapes.
    const auto& description = preprocessor->modelDescription();
    // Confirms the precondition: without an input named "speech" the probe returns the fallback
    // before it looks at shapes.
    ASSERT_FALSE(description.inputDescriptionsByName.contains("speech"));
    EXPECT_EQ(SenseVoiceManager::probeEncoderFrameCounts(*preprocessor),
              (std::vector<std::int64_t>{128, 256, 512, 1024, 1800}));
}

// Goes from precision names through file lists to vocabulary parsing and load errors, with a
// scratch folder for the file contents.
TEST(SenseVoiceModelsTest, PrecisionsFilesAndVocabularyForms) {
    EXPECT_EQ(senseVoiceEncoderPrecisionFromRawValue("int8"), SenseVoiceEncoderPrecision::int8);
    EXPECT_FALSE(senseVoiceEncoderPrecisionFromRawValue("FP16").has_value());
    EXPECT_FALSE(senseVoiceEncoderPrecisionFromRawValue("").has_value());
    EXPECT_EQ(SenseVoiceModels::requiredFiles(SenseVoiceEncoderPrecision::fp32),
              (std::set<std::string>{"SenseVoicePreprocessor.onnx", "SenseVoiceSmall_fp32.onnx", "vocab.json"}));
    // The fixtures include the fp16 encoder but not the fp32 one, so the same folder is complete
    // for one precision and incomplete for the other.
    EXPECT_TRUE(SenseVoiceModels::modelsExist(senseVoiceFixtures(), SenseVoiceEncoderPrecision::fp16));
    EXPECT_FALSE(SenseVoiceModels::modelsExist(senseVoiceFixtures(), SenseVoiceEncoderPrecision::fp32));

    tvtest::ScratchDir scratch;
    const auto write = [&](const std::string& text) {
        std::ofstream(scratch / "vocab.json") << text;
    };
    write(R"(["a", "b"])");
    EXPECT_EQ(SenseVoiceModels::loadVocabulary(scratch.path()),
              (std::map<std::int64_t, std::string>{{0, "a"}, {1, "b"}}));
    // The key "y" is no number, so its entry is skipped without refusing the file.
    write(R"({"5": "five", "y": "skipped"})");
    EXPECT_EQ(SenseVoiceModels::loadVocabulary(scratch.path()), (std::map<std::int64_t, std::string>{{5, "five"}}));
    // Three ways to be refused: array entries that are not strings, text that is not JSON, and
    // valid JSON that is neither array nor object.
    for (const char* bad : {"[1, 2]", "not json", "\"text\""}) {
        write(bad);
        try {
            SenseVoiceModels::loadVocabulary(scratch.path());
            // Reached only if loadVocabulary did not throw; the bad text is printed to show which
            // case failed.
            ADD_FAILURE() << bad;
        } catch (const ASRError& error) {
            EXPECT_NE(std::string(error.what()).find("Failed to parse vocab.json (expected array or dict)"),
                      std::string::npos);
        }
    }
    try {
        // The scratch folder holds just vocab.json, so the load stops at the preprocessor, the
        // first model it looks for.
        SenseVoiceModels::load(scratch.path(), SenseVoiceEncoderPrecision::fp16);
        ADD_FAILURE() << "no error";
    } catch (const ASRError& error) {
        EXPECT_NE(std::string(error.what()).find("SenseVoice model not found: SenseVoicePreprocessor"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace ombrisonic
