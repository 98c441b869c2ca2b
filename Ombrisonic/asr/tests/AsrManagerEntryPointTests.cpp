// The file, disk-backed, buffer and sample entry points and the progress
// stream. Which path a file took shows in the audio source factory's log lines.

#include "ManagerFixtureSets.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Environment.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/audio/WAVWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;

// Writes mono 16 kHz float silence, so the sample count alone sets the length: 480000 samples are
// 30 s. The writer is closed before returning, so the test opens a finished file.
void writeFloatWav(const fs::path& file, std::size_t samples) {
    const std::vector<float> silence(samples, 0.0F);
    platform::audio::WAVWriter writer(file, 16000, 1, platform::audio::WAVSampleFormat::float32);
    writer.write(silence.data(), silence.size());
    writer.close();
}

// An empty result means the call returned normally. Only ASRError is turned into a code; another
// exception type passes through and fails the test that made the call.
std::optional<ASRError::Code> errorCodeOf(const std::function<void()>& call) {
    try {
        call();
        return std::nullopt;
    } catch (const ASRError& error) {
        return error.code();
    }
}

class AsrManagerEntryPointTest : public ::testing::Test {
protected:
    // The models are loaded once and shared by the suite's tests, while each test builds its own
    // manager and decoder state.
    static void SetUpTestSuite() {
        models = std::make_unique<AsrModels>(managertest::loadFixtureSet("parakeet-tdt-0.6b-v3", AsrModelVersion::v3));
    }
    static void TearDownTestSuite() { models.reset(); }

    void SetUp() override {
        fs::create_directories(runtime);
        // The sink holds a pointer to this fixture, so TearDown has to remove it before the mutex
        // and the line list are destroyed.
        AppLogger::setRecordSink([this](AppLogger::Level, std::string_view, std::string_view category,
                                        std::string_view message) {
            std::lock_guard lock(mutex);
            if (category == "AudioSourceFactory") factoryLines.emplace_back(message);
        });
    }
    void TearDown() override { AppLogger::setRecordSink(nullptr); }

    // Any line of that category counts, whatever its text. Lines are never cleared within a test,
    // so the answer covers all calls the test has made so far.
    bool tookDiskBackedPath() {
        std::lock_guard lock(mutex);
        return !factoryLines.empty();
    }
    // The WAV inputs are written beside this folder, not into it, so they do not count as
    // leftovers.
    bool temporaryFolderIsEmpty() const { return fs::is_empty(runtime); }

    // The loop tests whether a value is present, so a progress of 0.0 does not stop it. When the
    // stream ends with an ASRError, the values received before it are still returned; on a normal
    // end endError stays as it was.
    static std::vector<double> drain(ProgressEmitter::Stream& stream, std::optional<ASRError::Code>* endError) {
        std::vector<double> values;
        try {
            while (auto value = stream.receive()) values.push_back(*value);
        } catch (const ASRError& error) {
            *endError = error.code();
        }
        return values;
    }

    static std::unique_ptr<AsrModels> models;
    // Declaration order matters from here: the runtime path is built from the scratch folder, the
    // environment variable from that path, and the manager only once the variable is set.
    // Destruction runs the other way, so the manager goes first.
    tvtest::ScratchDir scratch;
    fs::path runtime = scratch / "runtime";
    ScopedEnvironment environment{{"XDG_RUNTIME_DIR", runtime.string()}};
    std::shared_ptr<AsrManager> manager = managertest::makeManager(*models);
    TdtDecoderState state{2};
    std::mutex mutex;
    std::vector<std::string> factoryLines;
};

std::unique_ptr<AsrModels> AsrManagerEntryPointTest::models;

TEST_F(AsrManagerEntryPointTest, FileAtTheThresholdIsReadWhole) {
    // Exactly 30 s. The limit itself still belongs to the whole-file path; one sample more, as in
    // the next test, switches to disk.
    writeFloatWav(scratch / "at.wav", 480000);
    EXPECT_EQ(errorCodeOf([&] { manager->transcribe(scratch / "at.wav", state); }), std::nullopt);
    EXPECT_FALSE(tookDiskBackedPath());
}

TEST_F(AsrManagerEntryPointTest, FileAboveTheThresholdIsDiskBackedAndCleansUp) {
    writeFloatWav(scratch / "above.wav", 480001);
    // Taken before the call, so the values drained afterwards include the starting 0.0.
    const auto stream = manager->transcriptionProgressStream();
    EXPECT_EQ(errorCodeOf([&] { manager->transcribe(scratch / "above.wav", state); }), std::nullopt);
    EXPECT_TRUE(tookDiskBackedPath());
    EXPECT_TRUE(temporaryFolderIsEmpty());
    std::optional<ASRError::Code> endError;
    const std::vector<double> values = drain(*stream, &endError);
    ASSERT_GE(values.size(), 3u);  // the start, one value per window but the last, the end
    EXPECT_EQ(values.front(), 0.0);
    EXPECT_EQ(values.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(endError, std::nullopt);
}

TEST_F(AsrManagerEntryPointTest, StreamingSwitchOffReadsEveryFileWhole) {
    const ASRConfig config{.streamingEnabled = false};
    const auto wholeReader = std::make_shared<AsrManager>(config, *models);
    // The same length that the default configuration sends through the disk-backed path.
    writeFloatWav(scratch / "above.wav", 480001);
    EXPECT_EQ(errorCodeOf([&] { wholeReader->transcribe(scratch / "above.wav", state); }), std::nullopt);
    EXPECT_FALSE(tookDiskBackedPath());
}

TEST_F(AsrManagerEntryPointTest, DiskBackedMinimumLength) {
    // The limit is 4800 samples, 0.3 s at 16 kHz. One sample less is refused, and the temporary
    // folder must be empty after that failure too.
    writeFloatWav(scratch / "short.wav", 4799);
    EXPECT_EQ(errorCodeOf([&] { manager->transcribeDiskBacked(scratch / "short.wav"); }),
              ASRError::Code::invalidAudioData);
    EXPECT_TRUE(temporaryFolderIsEmpty());

    writeFloatWav(scratch / "enough.wav", 4800);
    EXPECT_EQ(errorCodeOf([&] { manager->transcribeDiskBacked(scratch / "enough.wav"); }), std::nullopt);
    EXPECT_TRUE(tookDiskBackedPath());
    EXPECT_TRUE(temporaryFolderIsEmpty());
}

TEST_F(AsrManagerEntryPointTest, MissingFileErrorPassesUnchanged) {
    try {
        manager->transcribe(scratch / "missing.wav", state);
        FAIL() << "expected the reader's error";
    } catch (const ASRError& error) {
        // The ASRError handler stands first so that a wrapped error fails the test instead of
        // being accepted as just another exception.
        FAIL() << "wrapped into ASRError: " << error.what();
    } catch (const std::exception&) {
        SUCCEED();
    }
}

TEST_F(AsrManagerEntryPointTest, ProgressOnlyForInputsLongerThanOneWindow) {
    const auto stream = manager->transcriptionProgressStream();
    // 240000 samples are 15 s, exactly one window; the longer input below has one sample more and
    // needs a second.
    const std::vector<float> window(240000, 0.0F);
    EXPECT_EQ(errorCodeOf([&] { manager->transcribe(std::span<const float>(window), state); }), std::nullopt);
    // The test ends the stream itself so that drain can come to an end.
    manager->progressEmitter().finish();
    std::optional<ASRError::Code> endError;
    EXPECT_EQ(drain(*stream, &endError), (std::vector<double>{0.0, 1.0}));  // nothing from the transcription
    EXPECT_EQ(endError, std::nullopt);

    // The next long transcription starts a new stream.
    const std::vector<float> longer(240001, 0.0F);
    EXPECT_EQ(errorCodeOf([&] { manager->transcribe(std::span<const float>(longer), state); }), std::nullopt);
    const auto next = manager->transcriptionProgressStream();
    // Compares the two handles, not the values they carry.
    EXPECT_NE(next, stream);
}

TEST_F(AsrManagerEntryPointTest, StereoBufferIsConvertedFirst) {
    using platform::audio::AudioFormat;
    const AudioFormat stereo{44100.0, 2, platform::audio::CommonFormat::float32, false};
    platform::audio::AudioPCMBuffer buffer(stereo, 44100);
    // The number of valid frames is set separately from the size given to the constructor. 44100
    // frames at 44.1 kHz last 1 s, and the tolerance of 0.01 s below leaves room for about 160
    // samples of resampling difference at 16 kHz.
    buffer.setFrameLength(44100);
    const ASRResult result = manager->transcribe(buffer, state);
    EXPECT_EQ(result.text, "");
    // The same 0.1 that calculateConfidence gives for an empty text.
    EXPECT_FLOAT_EQ(result.confidence, 0.1F);
    EXPECT_NEAR(result.duration, 1.0, 0.01);
}

}  // namespace
}  // namespace ombrisonic
