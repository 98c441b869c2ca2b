// The engine on a committed fixture model set installed in a scratch data
// folder: audio whose frames spell a token sequence must come back as its text.
#include "talvero/TranscriptionEngine.h"

#include "FrameCode.h"

#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/foundation/Environment.h"
#include "platform/audio/WAVWriter.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using ombrisonic::AsrModelVersion;
using talvero::ModelDescriptor;
using talvero::TranscriptionEngine;
using talvero::TranscriptionError;

const std::string kJapaneseText = "\u3053\u3093\u306B\u3061\u306F\u4E16\u754C\u3002";

// Each test gets its own data folder holding a copy of the fixture models and a coded speech file,
// while the engine starts with nothing loaded, so tests may delete models without affecting one
// another.
class TranscriptionEngineTest : public ::testing::Test {
protected:
    TranscriptionEngineTest() : environment_({{"XDG_DATA_HOME", scratch_.path().string()}}) {
        // Asked only after environment_ has redirected XDG_DATA_HOME, so the models land where the
        // engine will look and not in the user's own data folder.
        const fs::path cache = ombrisonic::AsrModels::defaultCacheDirectory(AsrModelVersion::tdtJa);
        // The recursive copy does not create missing parent folders, so the whole path has to
        // exist first.
        fs::create_directories(cache);
        fs::copy(tvtest::fixturePath("asr/parakeet-ja"), cache, fs::copy_options::recursive);
        cache_ = cache;
        speech_ = writeAudio("speech.wav", asrtest::encodeFrames(threeTokens(), 16000));
    }

    // Seven frames, of which 3, 4 and 6 are coded and the rest keep their defaults. The third
    // values are the confidences: their mean, (0.9 + 0.8 + 1.0) / 3 = 0.9, is what the engine must
    // report.
    static std::vector<asrtest::CodedFrame> threeTokens() {
        std::vector<asrtest::CodedFrame> frames(7);
        frames[3] = {1, 1, 0.9F};
        frames[4] = {2, 2, 0.8F};
        frames[6] = {4, 1, 1.0F};
        return frames;
    }

    fs::path writeAudio(const std::string& name, const std::vector<float>& samples) {
        const fs::path path = scratch_ / name;
        platform::audio::WAVWriter writer(path, 16000, 1, platform::audio::WAVSampleFormat::float32);
        writer.write(samples.data(), samples.size());
        // Closed before the path is handed out, so that the engine reads a finished file.
        writer.close();
        return path;
    }

    fs::path fileOfSize(const std::string& name, std::size_t bytes) {
        const fs::path path = scratch_ / name;
        // The temporary stream is destroyed at the end of this statement, so the file has its full
        // size on return. It holds only zero bytes and no WAV header.
        std::ofstream(path, std::ios::binary) << std::string(bytes, '\0');
        return path;
    }

    // Must stay declared before environment_, whose initializer reads its path.
    tvtest::ScratchDir scratch_;
    ombrisonic::ScopedEnvironment environment_;
    fs::path cache_;
    fs::path speech_;
    const ModelDescriptor japanese_{.id = "parakeet-ja", .name = "Parakeet Japanese", .version = AsrModelVersion::tdtJa};
    TranscriptionEngine engine_;
};

TEST_F(TranscriptionEngineTest, LoadsFromTheCacheOnceAndTranscribesExactly) {
    std::vector<std::string> messages;
    engine_.loadModel(japanese_, [&](const std::string& message, double fraction) {
        messages.push_back(message);
        EXPECT_GE(fraction, 0.0);
        EXPECT_LE(fraction, 1.0);
    });
    EXPECT_EQ(engine_.loadedID(), "parakeet-ja");
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Loading from disk"), messages.end());
    // rfind from position 0 can only match at the start, so this looks for a message beginning
    // with the prefix.
    EXPECT_NE(std::find_if(messages.begin(), messages.end(),
                           [](const std::string& m) { return m.rfind("Compiling ", 0) == 0; }),
              messages.end());

    // Emptied so that anything found afterwards can only come from the second load.
    messages.clear();
    engine_.loadModel(japanese_, [&](const std::string& message, double) { messages.push_back(message); });
    EXPECT_TRUE(messages.empty());  // already loaded

    const auto output = engine_.transcribe(speech_, japanese_, "auto");
    EXPECT_EQ(output.text, kJapaneseText);
    EXPECT_NEAR(output.confidence, (0.9F + 0.8F + 1.0F) / 3.0F, 1e-6);
    // 16000 samples at 16000 Hz are exactly one second.
    EXPECT_DOUBLE_EQ(output.audioDuration, 1.0);
    EXPECT_EQ(output.modelID, "parakeet-ja");
}

TEST_F(TranscriptionEngineTest, TranscribeLoadsOnDemandAndLanguagesNeverFail) {
    // Only the first pass starts without a model and has to load it. An unknown code such as "xx"
    // must give the same text, not an error.
    for (const std::string language : {"auto", "AUTO", "de", "xx"}) {
        EXPECT_EQ(engine_.transcribe(speech_, japanese_, language).text, kJapaneseText) << language;
    }
    EXPECT_EQ(engine_.loadedID(), "parakeet-ja");
}

TEST_F(TranscriptionEngineTest, ModelsThatAreNotInstalled) {
    engine_.loadModel(japanese_);
    // Without a version there is no recognizer to load, and the message must show the name, not
    // the id.
    const ModelDescriptor notARecognizer{.id = "other", .name = "Other model", .version = std::nullopt};
    try {
        engine_.loadModel(notARecognizer);
        FAIL();
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error.code(), TranscriptionError::Code::modelNotInstalled);
        EXPECT_STREQ(error.what(), "Other model is not installed yet. Open Models to install it first.");
    }
    EXPECT_EQ(engine_.loadedID(), "parakeet-ja");

    // Files gone: a load fails before the already-loaded test, but the loaded
    // recognizer stays and transcribes without looking at the files.
    fs::remove_all(cache_);
    EXPECT_THROW(engine_.loadModel(japanese_), TranscriptionError);
    EXPECT_EQ(engine_.loadedID(), "parakeet-ja");
    EXPECT_EQ(engine_.transcribe(speech_, japanese_, "auto").text, kJapaneseText);

    // With the recognizer dropped, transcribing has to load again, which the deleted files now
    // prevent.
    engine_.unload();
    EXPECT_FALSE(engine_.manager());
    EXPECT_THROW(engine_.transcribe(speech_, japanese_, "auto"), TranscriptionError);
}

TEST_F(TranscriptionEngineTest, FilesTooSmallToHoldSpeech) {
    // Yields the engine's error code, or nothing when the call succeeds or throws another
    // exception type.
    const auto code = [&](const fs::path& path) -> std::optional<TranscriptionError::Code> {
        try {
            engine_.transcribe(path, japanese_, "auto");
        } catch (const TranscriptionError& error) {
            return error.code();
        } catch (const std::exception&) {
        }
        return std::nullopt;
    };
    EXPECT_EQ(code(scratch_ / "missing.wav"), TranscriptionError::Code::emptyAudio);
    EXPECT_EQ(code(fileOfSize("2000.wav", 2000)), TranscriptionError::Code::emptyAudio);
    // 2000 bytes is the largest size still refused as empty. One byte more passes that check, and
    // whatever happens to the zero bytes afterwards is accepted here.
    EXPECT_NE(code(fileOfSize("2001.wav", 2001)), TranscriptionError::Code::emptyAudio);
}

TEST_F(TranscriptionEngineTest, TranscribeIfLoadedNeverLoads) {
    EXPECT_FALSE(engine_.transcribeIfLoaded(speech_, japanese_, "auto"));
    EXPECT_FALSE(engine_.loadedID());
    engine_.loadModel(japanese_);
    const ModelDescriptor other{.id = "parakeet-tdt-ctc-110m", .name = "Parakeet small", .version = AsrModelVersion::tdtCtc110m};
    // A request for a different model gives nothing and must not replace the one loaded.
    EXPECT_FALSE(engine_.transcribeIfLoaded(speech_, other, "auto"));
    EXPECT_EQ(engine_.loadedID(), "parakeet-ja");
    const auto output = engine_.transcribeIfLoaded(speech_, japanese_, "auto");
    ASSERT_TRUE(output);
    EXPECT_EQ(output->text, kJapaneseText);
    // Even with the right model loaded, a missing file gives an empty result instead of an
    // exception.
    EXPECT_FALSE(engine_.transcribeIfLoaded(scratch_ / "missing.wav", japanese_, "auto"));
}

}  // namespace
