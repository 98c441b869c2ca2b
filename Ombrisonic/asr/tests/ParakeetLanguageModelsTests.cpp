/*
 * Checks how ParakeetLanguageModels downloads, finds and loads a model set when file names, blank
 * id and log names come from a struct of static members given as the template argument. The usual
 * path is publishV2() to fill the test hub, download() to bring the files into folder(), then
 * load() to build the set from them. Tests of the presence check write small dummy files instead,
 * so no real model is parsed there. A LogCapture has to exist before the call whose messages are
 * checked.
 */
#include "HubFixture.h"
#include "LogCapture.h"
#include "ombrisonic/asr/AsrModelsError.h"
#include "ombrisonic/asr/ParakeetLanguageModels.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using platform::ml::ComputeUnits;

// A family over the v2 fixture files.
struct WithJoint {
    static constexpr int blankId = 1024;
    static constexpr Repo repo = Repo::parakeetV2;
    static constexpr const char* displayName = "Test Parakeet";
    static constexpr const char* logCategory = "TestParakeet";
    static constexpr const char* preprocessorFileName = "Preprocessor.onnx";
    static constexpr const char* encoderFileName = "Encoder.onnx";
    static constexpr const char* decoderFileName = "Decoder.onnx";
    static constexpr const char* vocabularyFileName = "parakeet_vocab.json";
    // An optional std::string cannot portably be constexpr, so this is an inline constant, unlike
    // the plain names above.
    static inline const std::optional<std::string> jointFileName = "JointDecision.onnx";
    static constexpr bool supportsInt8Encoder = false;
    static inline const std::optional<std::string> fp32EncoderFileName = std::nullopt;
};

// Hides the inherited name by static lookup; nothing is virtual, so the family type itself must be
// passed as the template argument for this to take effect.
struct WithoutJoint : WithJoint {
    static inline const std::optional<std::string> jointFileName = std::nullopt;
};

// Two encoder precisions, the int8 one named "EncoderInt8.onnx".
struct TwoEncoders : WithJoint {
    static constexpr bool supportsInt8Encoder = true;
    static constexpr const char* encoderFileName = "EncoderInt8.onnx";
    static inline const std::optional<std::string> fp32EncoderFileName = "Encoder.onnx";
};

// Int8 support but no full-precision file.
struct Int8Only : WithJoint {
    // encoderFileName stays the inherited "Encoder.onnx" and fp32EncoderFileName stays empty,
    // which sets up the fallback case in EncoderChoiceAndLabel.
    static constexpr bool supportsInt8Encoder = true;
};

class ParakeetLanguageModelsTest : public dltest::HubTest {
protected:
    void publishV2(bool withInt8 = false) {
        std::map<std::string, std::string> files;
        const fs::path folder = tvtest::fixturePath("asr/parakeet-tdt-0.6b-v2");
        for (const auto& entry : fs::directory_iterator(folder)) {
            files[entry.path().filename().string()] = dltest::readFile(entry.path());
        }
        // Has to follow the loop, since operator[] would otherwise copy an empty string. Both
        // encoders hold the same bytes, so tests can tell them apart only by path or log label.
        if (withInt8) files["EncoderInt8.onnx"] = files["Encoder.onnx"];
        publish(Repo::parakeetV2.remotePath(), "main", files);
    }
    fs::path folder() const { return models / "parakeet-tdt-0.6b-v2"; }
};

TEST_F(ParakeetLanguageModelsTest, DownloadAndLoadAFamilyWithJoint) {
    publishV2();
    dltest::LogCapture logs;
    const auto set = ParakeetLanguageModels<WithJoint>::downloadAndLoad(folder());
    EXPECT_NE(set.joint(), nullptr);
    EXPECT_EQ(set.blankId(), 1024);
    // The count equals the blank id: tokens 0 to 1023 leave 1024 for the blank.
    EXPECT_EQ(set.vocabulary().size(), 1024u);
    EXPECT_EQ(set.configuration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(logs.contains("Preparing Test Parakeet models at: " + folder().string()));
    EXPECT_TRUE(logs.contains("Successfully downloaded Test Parakeet models"));
    EXPECT_TRUE(logs.contains("Loaded preprocessor, encoder (default), decoder, and joint"));
    EXPECT_TRUE(logs.contains("Successfully loaded Test Parakeet models with 1024 tokens"));
    const auto records = logs.records();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                            [](const dltest::LogRecord& r) { return r.category == "TestParakeet"; }));
}

TEST_F(ParakeetLanguageModelsTest, FamilyWithoutJointLoadsThreeModels) {
    publishV2();
    ParakeetLanguageModels<WithoutJoint>::download(folder());
    // Started after the download, so the message checked below comes from load() alone.
    dltest::LogCapture logs;
    const auto set = ParakeetLanguageModels<WithoutJoint>::load(folder(), false);
    EXPECT_EQ(set.joint(), nullptr);
    EXPECT_NE(set.encoder(), nullptr);
    EXPECT_TRUE(logs.contains("Loaded preprocessor, encoder (default), decoder"));
}

TEST_F(ParakeetLanguageModelsTest, EncoderChoiceAndLabel) {
    publishV2(true);
    // Both precisions must end up on disk, because the loads below pick one each from the same
    // folder.
    ParakeetLanguageModels<TwoEncoders>::download(folder(), true, true);
    EXPECT_TRUE(fs::exists(folder() / "EncoderInt8.onnx"));
    EXPECT_TRUE(fs::exists(folder() / "Encoder.onnx"));
    {
        dltest::LogCapture logs;
        ParakeetLanguageModels<TwoEncoders>::load(folder(), true);
        EXPECT_TRUE(logs.contains("Loaded preprocessor, encoder (int8), decoder, and joint"));
    }
    {
        dltest::LogCapture logs;
        ParakeetLanguageModels<TwoEncoders>::load(folder(), false);
        EXPECT_TRUE(logs.contains("Loaded preprocessor, encoder (fp32), decoder, and joint"));
    }
    {
        // Without a full-precision file the int8 name is used, still labelled fp32.
        dltest::LogCapture logs;
        // Reuses the folder filled for TwoEncoders; its "Encoder.onnx" is the name this family
        // falls back to.
        const auto set = ParakeetLanguageModels<Int8Only>::load(folder(), false);
        EXPECT_EQ(set.encoder()->path().filename(), "Encoder.onnx");
        EXPECT_TRUE(logs.contains("Loaded preprocessor, encoder (fp32), decoder, and joint"));
    }
}

TEST_F(ParakeetLanguageModelsTest, ExistenceNeedsEitherEncoderOfAPair) {
    const fs::path f = scratch / "family";
    // All files but an encoder, so the first check fails for that reason alone. The content "x" is
    // enough because only presence is tested.
    for (const char* name : {"Preprocessor.onnx", "Decoder.onnx", "JointDecision.onnx", "parakeet_vocab.json"}) {
        dltest::writeFile(f / name, "x");
    }
    EXPECT_FALSE(ParakeetLanguageModels<TwoEncoders>::modelsExist(f));
    // One encoder of the pair suffices: the int8 file is still absent when TwoEncoders is found
    // present.
    dltest::writeFile(f / "Encoder.onnx", "x");
    EXPECT_TRUE(ParakeetLanguageModels<TwoEncoders>::modelsExist(f));
    EXPECT_TRUE(ParakeetLanguageModels<WithJoint>::modelsExist(f));
    fs::remove(f / "JointDecision.onnx");
    EXPECT_FALSE(ParakeetLanguageModels<WithJoint>::modelsExist(f));
    EXPECT_TRUE(ParakeetLanguageModels<WithoutJoint>::modelsExist(f));
}

TEST_F(ParakeetLanguageModelsTest, PresentSetIsNotFetchedAgainUnlessForced) {
    // Nothing is published yet, and the marker text later shows whether a file was replaced.
    for (const char* name : {"Preprocessor.onnx", "Encoder.onnx", "Decoder.onnx", "JointDecision.onnx",
                             "parakeet_vocab.json"}) {
        dltest::writeFile(folder() / name, "stale");
    }
    dltest::LogCapture logs;
    EXPECT_EQ(ParakeetLanguageModels<WithJoint>::download(folder()), folder());
    EXPECT_TRUE(logs.contains("Test Parakeet models already present at: " + folder().string()));
    EXPECT_TRUE(hub.requests().empty());

    publishV2();
    // The last argument forces the fetch although all five files are present.
    ParakeetLanguageModels<WithJoint>::download(folder(), true, false, true);
    EXPECT_NE(dltest::readFile(folder() / "Encoder.onnx"), "stale");
    EXPECT_FALSE(hub.requests().empty());
}

TEST_F(ParakeetLanguageModelsTest, VocabularyComesFromTheGivenFolder) {
    publishV2();
    ParakeetLanguageModels<WithJoint>::download(folder());
    // "mine" holds only a vocabulary before the load, so the model files cannot come from it. The
    // single entry becomes id 0, and a size unlike the blank id 1024 is accepted.
    dltest::writeFile(models / "mine" / "parakeet_vocab.json", R"(["only"])");
    const auto set = ParakeetLanguageModels<WithJoint>::load(models / "mine");
    EXPECT_EQ(set.vocabulary(), (AsrVocabulary{{0, "only"}}));
    // Here the given folder has no vocabulary either, and that makes the load throw.
    EXPECT_THROW(ParakeetLanguageModels<WithJoint>::load(models / "empty"), AsrModelsError);
}

TEST_F(ParakeetLanguageModelsTest, DefaultsFollowTheRepository) {
    // Both variables are set to show which one wins: the path starts at /data, not under /home/u.
    ScopedEnvironment environment{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}};
    EXPECT_EQ(ParakeetLanguageModels<WithJoint>::defaultCacheDirectory(),
              "/data/Ombrisonic/Models/parakeet-tdt-0.6b-v2");
    const auto configuration = ParakeetLanguageModels<WithJoint>::defaultConfiguration();
    EXPECT_EQ(configuration.computeUnits, ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(configuration.allowLowPrecisionAccumulationOnGPU);
}

}  // namespace
}  // namespace ombrisonic
