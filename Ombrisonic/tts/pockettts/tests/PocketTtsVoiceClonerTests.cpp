/*
 * Checks how a recording becomes voice conditioning rows and how such rows are stored. Samples are
 * padded or cut to a fixed window, encoded, and reduced to the frames that hold audio; a speaker
 * projection can map the rows further. The tests enter with samples, with audio files and with
 * saved voice files, and compare row counts, values, log lines and error payloads.
 */
#include "ombrisonic/tts/pockettts/PocketTtsVoiceCloner.h"

#include "ombrisonic/foundation/AudioWAV.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ombrisonic {
namespace {

namespace C = PocketTtsVoiceCloner;

// Loaded once and shared by the tests, so the model must outlive each call that borrows it.
const platform::ml::Model& clonerEncoder() {
    static const auto model = platform::ml::Model::load(tvtest::fixturePath("tts/pockettts/pocket-tts/mimi_encoderv2.onnx"));
    return *model;
}

// Gives the payload without the prefix that what() adds, or "passed" when nothing was thrown.
// Other exception types are not caught and fail the test.
std::string clonerFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const PocketTTSError& error) {
        return error.payload();
    }
    return "passed";
}

// The stream closes on return, so the file is complete before a test reads it.
void writeBytes(const std::filesystem::path& file, std::size_t count) {
    std::ofstream out(file, std::ios::binary);
    const std::string bytes(count, '\0');
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(PocketTtsVoiceClonerTest, RowsAreTheEncodedFramesThatCarryAudio) {
    // Frame t of the recording holds the value t / 100.
    std::vector<float> samples(72000);
    // The integer division makes all 1920 samples of a frame equal, so an encoded row can be
    // traced back to its frame.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i / 1920) / 100.0f;
    dltest::LogCapture logs;
    const auto voice = C::cloneVoice(samples, clonerEncoder(), std::nullopt);
    // 72000 / 1920 = 37.5, and a partly filled frame counts, so 38 rows are kept out of 240000 /
    // 1920 = 125.
    EXPECT_EQ(voice.promptLength, 38);
    ASSERT_EQ(voice.audioPrompt.size(), 38u * 1024);
    EXPECT_FALSE(voice.cacheSnapshot.has_value());
    EXPECT_NEAR(voice.audioPrompt[5 * 1024 + 17], 0.05f, 1e-6f);
    EXPECT_NEAR(voice.audioPrompt[37 * 1024], 0.5f * 0.37f, 1e-6f);  // half a frame of audio, half silence
    EXPECT_TRUE(logs.contains("Encoding 72000 samples (3.0s) padded/truncated to 240000"));
    EXPECT_TRUE(logs.contains("Encoded to 125 frames, using 38"));

    // Longer audio is cut to the window and gives the full 125 rows. The shortest accepted
    // recording has 24000 samples, or 12.5 frames, and gives 13.
    EXPECT_EQ(C::cloneVoice(std::vector<float>(360000, 0.1f), clonerEncoder(), std::nullopt).promptLength, 125);
    EXPECT_EQ(C::cloneVoice(std::vector<float>(24000, 0.1f), clonerEncoder(), std::nullopt).promptLength, 13);
    // One sample short is refused although the message rounds the length to 1.0s: the limit is
    // checked on the exact length, not on the printed one.
    EXPECT_EQ(clonerFailure([] { C::cloneVoice(std::vector<float>(23999), clonerEncoder(), std::nullopt); }),
              "Audio too short for voice cloning: 1.0s (minimum 1.0s required)");
    EXPECT_EQ(clonerFailure([] { C::cloneVoice(std::vector<float>(12000), clonerEncoder(), std::nullopt); }),
              "Audio too short for voice cloning: 0.5s (minimum 1.0s required)");
}

TEST(PocketTtsVoiceClonerTest, ProjectionMapsRowsThroughBothMatrices) {
    // Both matrices are stored as 1024 rows of 32. A row is reduced to 32 values by the first and
    // expanded to 1024 by the second.
    C::SpeakerProjection projection{std::vector<float>(1024 * 32, 0.0f), std::vector<float>(1024 * 32, 0.0f)};
    projection.encoderRecoverPinv[0 * 32 + 3] = 2.0f;  // h[3] = 2 x[0]
    projection.targetProj[7 * 32 + 3] = 5.0f;          // out[7] = 5 h[3]
    std::vector<float> rows(2 * 1024, 0.0f);
    rows[0] = 1.0f;
    // A second row with the opposite sign shows that rows are projected separately: 1 x 2 x 5 = 10
    // and -1 x 2 x 5 = -10.
    rows[1024] = -1.0f;
    const auto out = C::applyProjection(rows, 2, projection);
    EXPECT_EQ(out[7], 10.0f);
    EXPECT_EQ(out[1024 + 7], -10.0f);
    EXPECT_EQ(out[8], 0.0f);
}

TEST(PocketTtsVoiceClonerTest, RecordingsFromFiles) {
    tvtest::ScratchDir scratch;
    std::vector<float> tone(72000);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
    const auto wav = AudioWAV::data(tone, 24000, false);
    // The temporary stream is destroyed at the end of this statement, which flushes the file
    // before cloneVoice opens it.
    std::ofstream(scratch / "three.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    EXPECT_EQ(C::cloneVoice(scratch / "three.wav", clonerEncoder(), std::nullopt).promptLength, 38);
    // 1.07 s of MP3 through the decoder and the resampler.
    const auto mp3 = C::cloneVoice(tvtest::fixturePath("audio/sine440_22k_mono.mp3"), clonerEncoder(), std::nullopt);
    // 1.07 s at 12.5 frames per second is about 13.4, so 14 rows; the range leaves one row either
    // way for decoder and resampler edges.
    EXPECT_GE(mp3.promptLength, 13);
    EXPECT_LE(mp3.promptLength, 15);
    writeBytes(scratch / "corrupt.wav", 100);
    // Only the start of the message is compared, as the rest depends on the cause.
    EXPECT_EQ(clonerFailure([&] { C::loadAudio(scratch / "corrupt.wav"); }).rfind("Failed to load audio file: ", 0), 0u);
}

TEST(PocketTtsVoiceClonerTest, VoiceFiles) {
    tvtest::ScratchDir scratch;
    const auto file = scratch / "voice.bin";
    // One frame is 1024 floats, or 4096 bytes. Up to three bytes beyond a whole float are ignored,
    // so 4099 loads, but 4100 holds 1025 floats and is refused. A file without a single whole
    // float fails too. 512000 bytes are exactly the 125 frames allowed.
    const std::pair<std::size_t, std::string> rows[] = {
        {4096, "passed"},
        {4099, "passed"},
        {512000, "passed"},
        {4100, "Invalid voice file size: 4100 bytes (not divisible by embedding dim 1024)"},
        {3, "Invalid voice file size: 3 bytes (not divisible by embedding dim 1024)"},
        {516096, "Vurer file too large: 126 frames (max 125)"},
    };
    for (const auto& [size, expected] : rows) {
        writeBytes(file, size);
        EXPECT_EQ(clonerFailure([&] { C::loadVoice(file); }), expected) << size;
    }
    PocketTtsVoiceData voice;
    voice.audioPrompt.assign(2 * 1024, 0.25f);
    voice.audioPrompt[1500] = -3.0f;
    // Set wrong on purpose: only the rows are stored, so loading works out the length from the
    // file size as 2 and brings back no snapshot.
    voice.promptLength = 9;
    voice.cacheSnapshot = PocketTtsVoiceCacheSnapshot{};
    dltest::LogCapture logs;
    C::saveVoice(voice, file);
    const auto loaded = C::loadVoice(file);
    EXPECT_EQ(loaded.audioPrompt, voice.audioPrompt);
    EXPECT_EQ(loaded.promptLength, 2);
    EXPECT_FALSE(loaded.cacheSnapshot.has_value());
    // 2 x 1024 floats of 4 bytes are 8192 bytes, shown as 8 KB, and the log names the file without
    // its folder.
    EXPECT_TRUE(logs.contains("Saved voice to voice.bin (8 KB)"));
    EXPECT_TRUE(logs.contains("Loaded voice from voice.bin: 2 frames (8 KB)"));
}

}  // namespace
}  // namespace ombrisonic
