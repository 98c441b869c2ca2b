/*
 * Exercises AudioFile with WAV files written into a scratch directory and with fixed FLAC, MP3,
 * Ogg and M4A samples. A test constructs an AudioFile on a path, pulls planar float audio through
 * read or readChannel0, then compares length, position and samples with a computed sine. Reading
 * moves the frame position, so the order of reads, seeks and checks inside a test matters. Failure
 * tests pass the throwing call to errorOf, which hands the exception back as a value so that its
 * code and message can be checked. Damaged files are made by cutting a good one short with
 * truncateFile.
 */
#include "AudioTestSignals.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioPCMBuffer.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace platform::audio {
namespace {

using audiotest::readChannel0;
using audiotest::writeWav;

// Runs `action` and returns the AudioError it throws (fails the test if none).
template <typename Action>
AudioError errorOf(Action&& action) {
    // Just AudioError is caught here. Another exception type leaves this function and GoogleTest
    // reports it as a failure of the running test.
    try {
        action();
    } catch (const AudioError& error) {
        return error;
    }
    // ADD_FAILURE records the failure and carries on. FAIL would not compile here, because it
    // returns without a value.
    ADD_FAILURE() << "no AudioError thrown";
    // This placeholder only satisfies the return type. The test has already failed by now, even if
    // the caller happens to expect invalidArgument.
    return AudioError(AudioError::Code::invalidArgument, "");
}

// Cutting the end off leaves the header in place, so the file goes on declaring its full length
// while the data behind it is gone.
void truncateFile(const std::filesystem::path& path, std::uintmax_t size) { std::filesystem::resize_file(path, size); }

TEST(AudioFile, WavLengthAndSamplesAreExact) {
    tvtest::ScratchDir dir;
    const auto tone = audiotest::sine(440, 16000, 12345);
    struct Case {
        WAVSampleFormat format;
        CommonFormat fileType;
        // One 16-bit step is allowed for pcm16. Float samples are stored as they are, so a
        // tolerance of zero demands equality.
        float tolerance;
    };
    for (const Case c : {Case{WAVSampleFormat::pcm16, CommonFormat::int16, 1.0f / 32767},
                         Case{WAVSampleFormat::float32, CommonFormat::float32, 0.0f}}) {
        // Both cases share this path. The AudioFile of the first is destroyed at the end of its
        // pass, before the file is written again.
        const auto path = dir / "tone.wav";
        writeWav(path, 16000, {tone}, c.format);
        AudioFile file(path);
        // 12345 is not a multiple of 4096 (three blocks make 12288, leaving 57), so a length
        // rounded to whole blocks would be noticed.
        EXPECT_EQ(file.length(), 12345);
        EXPECT_EQ(file.fileFormat().commonFormat, c.fileType);
        // The file format follows what is on disk, while the processing format is planar float in
        // both cases.
        EXPECT_EQ(file.processingFormat(), AudioFormat::monoFloat(16000));
        const auto samples = readChannel0(file, 4096);
        ASSERT_EQ(samples.size(), tone.size());
        for (std::size_t i = 0; i < tone.size(); ++i) {
            ASSERT_NEAR(samples[i], tone[i], c.tolerance) << i;
        }
        EXPECT_EQ(file.framePosition(), 12345);
    }
}

TEST(AudioFile, MovedFromFileIsEmptyAndRefusesReads) {
    tvtest::ScratchDir dir;
    const auto path = dir / "tone.wav";
    writeWav(path, 16000, {audiotest::sine(440, 16000, 1000)}, WAVSampleFormat::pcm16);
    AudioFile file(path);
    AudioFile taken(std::move(file));
    EXPECT_EQ(taken.length(), 1000);
    EXPECT_EQ(file.length(), 0);  // NOLINT(bugprone-use-after-move): the moved-from state is what is tested
    EXPECT_EQ(file.framePosition(), 0);
    EXPECT_TRUE(file.path().empty());
    EXPECT_FALSE(file.processingFormat().isValid());
    AudioPCMBuffer buffer(AudioFormat::monoFloat(16000), 100);
    EXPECT_THROW(file.read(buffer), AudioError);
    EXPECT_THROW(file.setFramePosition(0), AudioError);
    // Assigning a live file to the moved-from object makes it usable again. Nothing was read
    // through `taken`, so the read starts at frame 0 and fills the same buffer that was refused
    // above.
    file = std::move(taken);
    EXPECT_EQ(file.read(buffer), 100u);
}

TEST(AudioFile, ReadsChannelsApart) {
    tvtest::ScratchDir dir;
    const auto path = dir / "stereo.wav";
    // Each channel holds its own constant, and both are exact in binary, so swapped or mixed
    // channels give a wrong value at once.
    writeWav(path, 8000, {std::vector<float>(100, 0.25f), std::vector<float>(100, -0.5f)},
             WAVSampleFormat::float32);
    AudioFile file(path);
    ASSERT_EQ(file.processingFormat(), (AudioFormat{8000, 2, CommonFormat::float32, false}));
    EXPECT_TRUE(file.fileFormat().interleaved);
    AudioPCMBuffer buffer(file.processingFormat(), 64);
    // The 100 frames come out as 50, 50 and 0. The first read is limited by its count, the second
    // by what is left although the buffer has room for 64.
    ASSERT_EQ(file.read(buffer, 50), 50u);
    EXPECT_EQ(buffer.frameLength(), 50u);
    EXPECT_FLOAT_EQ(buffer.floatChannelData()[0][49], 0.25f);
    EXPECT_FLOAT_EQ(buffer.floatChannelData()[1][49], -0.5f);
    EXPECT_EQ(file.read(buffer), 50u);
    // The end of the file is a return value of 0, not an exception, and the buffer's length drops
    // to 0 so that old samples do not pass for new ones.
    EXPECT_EQ(file.read(buffer), 0u);
    EXPECT_EQ(buffer.frameLength(), 0u);
}

TEST(AudioFile, FlacLengthIsExactAndToneSurvives) {
    AudioFile file(tvtest::fixturePath("audio/sine440_16k_mono.flac"));
    EXPECT_EQ(file.length(), 8000);
    EXPECT_EQ(file.processingFormat(), AudioFormat::monoFloat(16000));
    const auto samples = readChannel0(file);
    ASSERT_EQ(samples.size(), 8000u);
    const auto reference = audiotest::sine(440, 16000, 8000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The tolerance is 0.0000625. A shift of a single frame would move a half-scale 440 Hz
        // tone by up to about 0.086, so this also proves the alignment.
        ASSERT_NEAR(samples[i], reference[i], 1.0 / 16000) << i;
    }
}

// The rate doubles as the expected frame count, because the recordings last one second.
struct CompressedCase {
    const char* file;
    double rate;
};

class CompressedFile : public ::testing::TestWithParam<CompressedCase> {};

// One second of a 440 Hz sine at half scale.
TEST_P(CompressedFile, DecodesLengthAndFrequency) {
    AudioFile file(tvtest::fixturePath(std::string("audio/") + GetParam().file));
    EXPECT_EQ(file.processingFormat(), AudioFormat::monoFloat(GetParam().rate));
    // Must be taken before anything is decoded: at this point the length may still be off by up to
    // 2048 frames.
    const std::int64_t estimate = file.length();
    EXPECT_NEAR(static_cast<double>(estimate), GetParam().rate, 2048.0);
    const auto samples = readChannel0(file);
    // Decoders trim the codec's delay and padding: the exact length comes back.
    EXPECT_NEAR(static_cast<double>(samples.size()), GetParam().rate, 1.0);
    // Reading to the end has replaced the estimate with the number of frames actually delivered.
    EXPECT_EQ(file.length(), static_cast<std::int64_t>(samples.size()));
    // A sine rises through zero once per cycle, so the count over one second is its frequency in
    // Hz.
    EXPECT_NEAR(static_cast<double>(audiotest::risingZeroCrossings(samples)), 440.0, 2.0);
    const double tone = audiotest::tonePower(samples, 440, GetParam().rate);
    EXPECT_NEAR(tone, 0.0625, 0.02);  // (amplitude / 2)^2
    // A factor of 1000 in power is 30 dB, which rules out strong distortion or noise at an
    // unrelated frequency.
    EXPECT_LT(audiotest::tonePower(samples, 1000, GetParam().rate), tone / 1000);
    // The tone starts at phase 0: no leading silence from the codec.
    EXPECT_NEAR(samples[13], 0.5 * std::sin(2 * M_PI * 440 * 13 / GetParam().rate), 0.1);
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedFile,
                         ::testing::Values(CompressedCase{"sine440_22k_mono.mp3", 22050},
                                           CompressedCase{"sine440_22k_mono.ogg", 22050},
                                           CompressedCase{"sine440_22k_mono.m4a", 22050}),
                         [](const auto& param) {
                             // GoogleTest does not allow a dot in a parameter name, so
                             // "sine440_22k_mono.mp3" becomes "mp3". Names must be unique, so a
                             // second file with the same extension would need another scheme.
                             return std::string(std::filesystem::path(param.param.file).extension().string().substr(1));
                         });

TEST(AudioFile, SeekMatchesSequentialReading) {
    tvtest::ScratchDir dir;
    const auto wav = dir / "tone.wav";
    writeWav(wav, 16000, {audiotest::sine(440, 16000, 16000)});
    for (const auto& path : {wav, tvtest::fixturePath("audio/sine440_22k_mono.mp3"),
                             tvtest::fixturePath("audio/sine440_22k_mono.m4a")}) {
        AudioFile file(path);
        const auto all = readChannel0(file);
        // The position is at the end before each of these seeks, since the previous read ran that
        // far. All three therefore go backwards, the last one to the very start.
        for (const std::int64_t target : {std::int64_t{5000}, std::int64_t{123}, std::int64_t{0}}) {
            file.setFramePosition(target);
            EXPECT_EQ(file.framePosition(), target);
            const auto rest = readChannel0(file, 777);
            ASSERT_EQ(rest.size(), all.size() - static_cast<std::size_t>(target)) << path;
            // The comparison is exact: after a seek the decoder must give the same floats as an
            // uninterrupted read, not merely similar ones.
            EXPECT_TRUE(std::equal(rest.begin(), rest.end(), all.begin() + target)) << path << " @" << target;
        }
        // One frame past the end is the first position refused. The file has been read through by
        // now, so length() is no estimate here.
        const auto error = errorOf([&] { file.setFramePosition(file.length() + 1); });
        EXPECT_EQ(error.code(), AudioError::Code::seekFailed);
    }
}

TEST(AudioFile, MissingFileIsNamed) {
    tvtest::ScratchDir dir;
    const auto path = dir / "nowhere.wav";
    const auto error = errorOf([&] { AudioFile file(path); });
    EXPECT_EQ(error.code(), AudioError::Code::fileNotFound);
    EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
}

TEST(AudioFile, CorruptFilesAreNamed) {
    tvtest::ScratchDir dir;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The cases are bytes without a WAV header, a file with no bytes, and a WAV start whose format
    // chunk is filled with 0xff. The explicit length of 20 is needed because the header text
    // contains zero bytes, at which a plain string constructor would stop.
    const Case cases[] = {
        {"noise.wav", std::string(2000, '\x5a')},
        {"empty.mp3", ""},
        {"badfmt.wav", std::string("RIFF\x30\x00\x00\x00WAVEfmt \x10\x00\x00\x00", 20) + std::string(40, '\xff')},
    };
    for (const auto& c : cases) {
        const auto path = dir / c.name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before AudioFile opens it.
        std::ofstream(path, std::ios::binary) << c.bytes;
        const auto error = errorOf([&] { AudioFile file(path); });
        EXPECT_TRUE(error.code() == AudioError::Code::corruptFile || error.code() == AudioError::Code::openFailed)
            << c.name << ": " << error.what();
        EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
    }
}

TEST(AudioFile, DirectoryIsNotAFile) {
    tvtest::ScratchDir dir;
    // The path exists, so the answer is openFailed and not fileNotFound.
    EXPECT_EQ(errorOf([&] { AudioFile file(dir.path()); }).code(), AudioError::Code::openFailed);
}

TEST(AudioFile, TruncatedWavKeepsItsDeclaredLengthAndFailsAtTheCut) {
    tvtest::ScratchDir dir;
    const auto path = dir / "cut.wav";
    writeWav(path, 16000, {audiotest::sine(440, 16000, 16000)});
    // 44 bytes of header plus 2 bytes for each of 10000 mono frames, out of the 16000 the header
    // declares.
    truncateFile(path, 44 + 2 * 10000);
    AudioFile file(path);
    EXPECT_EQ(file.length(), 16000);
    AudioPCMBuffer buffer(file.processingFormat(), 4096);
    std::int64_t delivered = 0;
    const auto error = errorOf([&] {
        // The exception is the way out of this loop. The reads give 4096, 4096 and 1808 frames:
        // the short block before the cut must be delivered first, and the next read throws.
        while (true) {
            delivered += file.read(buffer);
        }
    });
    EXPECT_EQ(delivered, 10000);
    EXPECT_EQ(file.framePosition(), 10000);
    EXPECT_EQ(error.code(), AudioError::Code::truncatedFile);
    EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
}

TEST(AudioFile, TruncatedFlacFailsAfterTheFramesThatDecode) {
    tvtest::ScratchDir dir;
    const auto path = dir / "cut.flac";
    // The cut is made on a copy so that the shared fixture stays whole.
    std::filesystem::copy_file(tvtest::fixturePath("audio/sine440_16k_mono.flac"), path);
    // The last of the file's two 4096-frame blocks is cut in half.
    truncateFile(path, std::filesystem::file_size(path) * 3 / 4);
    AudioFile file(path);
    EXPECT_EQ(file.length(), 8000);
    AudioPCMBuffer buffer(file.processingFormat(), 1024);
    std::int64_t delivered = 0;
    const auto error = errorOf([&] {
        while (true) {
            delivered += file.read(buffer);
        }
    });
    // Bounds are used because the number of frames recovered before the cut depends on the
    // decoder.
    EXPECT_GT(delivered, 0);
    EXPECT_LT(delivered, 8000);
    EXPECT_TRUE(error.code() == AudioError::Code::corruptFile || error.code() == AudioError::Code::truncatedFile)
        << error.what();
    EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
}

TEST(AudioFile, TruncatedCompressedFileNeverReadsPastTheData) {
    tvtest::ScratchDir dir;
    const auto path = dir / "cut.mp3";
    std::filesystem::copy_file(tvtest::fixturePath("audio/sine440_22k_mono.mp3"), path);
    truncateFile(path, std::filesystem::file_size(path) / 2);
    AudioFile file(path);
    AudioPCMBuffer buffer(file.processingFormat(), 4096);
    std::int64_t delivered = 0;
    try {
        // A normal end and an AudioError are both accepted for a cut MP3. What counts is how much
        // audio came out before.
        while (const auto got = file.read(buffer)) {
            delivered += got;
        }
    } catch (const AudioError& error) {
        EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
    }
    EXPECT_GT(delivered, 0);
    // Half the bytes hold roughly 11025 frames. The limit of 16537 leaves slack but still catches
    // a reader that fills up to the full second.
    EXPECT_LT(delivered, 22050 * 3 / 4);
}

TEST(AudioFile, ReadNeedsTheProcessingFormat) {
    AudioFile file(tvtest::fixturePath("audio/sine440_16k_mono.flac"));
    // Rate, channel count and layout match the file; the sample type alone is wrong.
    AudioPCMBuffer wrong(AudioFormat{16000, 1, CommonFormat::int16, false}, 16);
    EXPECT_EQ(errorOf([&] { file.read(wrong); }).code(), AudioError::Code::invalidArgument);
    // A refused read consumes nothing, so the caller can try again with a proper buffer.
    EXPECT_EQ(file.framePosition(), 0);
}

}  // namespace
}  // namespace platform::audio
