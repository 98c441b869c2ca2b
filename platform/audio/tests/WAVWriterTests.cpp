/*
 * Writes short WAV files into scratch directories and checks them in two ways: by raw byte
 * offsets, and by reading them back through AudioFile. The usual path is samples into WAVWriter,
 * then updateHeader or close, then a look at the disk. What a reader sees depends on that order,
 * because written frames count only once the header has been brought up to date. The repair tests
 * imitate an interrupted writer by copying its file while it is still open, then compare the
 * repaired copy with the file that was closed properly.
 */
#include "AudioTestSignals.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/audio/WAVWriter.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace platform::audio {
namespace {

// Gives an empty vector when the file cannot be opened, since the iterator is then at its end from
// the start.
std::vector<unsigned char> bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WAVWriter, SixteenBitFileHasTheCanonicalLayout) {
    tvtest::ScratchDir dir;
    const auto path = dir / "out.wav";
    WAVWriter writer(path, 16000, 1, WAVSampleFormat::pcm16);
    const float samples[] = {0.5f, -0.5f, 2.0f, -2.0f};
    writer.write(samples, 4);
    EXPECT_EQ(writer.framesWritten(), 4u);
    writer.close();

    const auto bytes = bytesOf(path);
    // A 44-byte minimal header plus four 2-byte samples. This is an ASSERT because the lambdas
    // below index without bounds checks.
    ASSERT_GE(bytes.size(), 44u + 8u);
    auto u32 = [&](std::size_t at) {
        // Little-endian. The top byte is widened to unsigned first: shifted by 24 as an int, a
        // value of 0x80 or more would not fit.
        return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t{bytes[at + 3]} << 24);
    };
    auto s16 = [&](std::size_t at) { return static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8)); };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size leaves out its own 8-byte id and size fields, so a 52-byte file stores 44.
    EXPECT_EQ(u32(4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(s16(20), 1);      // PCM
    EXPECT_EQ(s16(22), 1);      // channels
    EXPECT_EQ(u32(24), 16000u);
    EXPECT_EQ(s16(34), 16);     // bits
    // Counting back from the end finds the samples even if other chunks sit between the format and
    // the data.
    const std::size_t data = bytes.size() - 8;  // the samples close the file
    EXPECT_EQ(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(data) - 8,
                          bytes.begin() + static_cast<std::ptrdiff_t>(data) - 4),
              "data");
    EXPECT_EQ(u32(data - 4), 8u);
    // The tolerance of 1 accepts scaling by either 32767 or 32768.
    EXPECT_NEAR(s16(data), 16384, 1);
    EXPECT_NEAR(s16(data + 2), -16384, 1);
    EXPECT_EQ(s16(data + 4), 32767);   // clipped, not wrapped
    EXPECT_LE(s16(data + 6), -32767);
}

TEST(WAVWriter, FloatFilesRoundTripExactly) {
    tvtest::ScratchDir dir;
    const auto path = dir / "out.wav";
    AudioPCMBuffer buffer(AudioFormat{22050, 3, CommonFormat::float64, false}, 50);
    for (std::uint32_t c = 0; c < 3; ++c) {
        for (std::uint32_t i = 0; i < 50; ++i) {
            buffer.float64ChannelData()[c][i] = 0.01 * i - 0.1 * c;
        }
    }
    buffer.setFrameLength(50);
    WAVWriter writer(path, 22050, 3, WAVSampleFormat::float32);
    writer.write(buffer);
    writer.close();

    AudioFile file(path);
    EXPECT_EQ(file.fileFormat(), (AudioFormat{22050, 3, CommonFormat::float32, true}));
    EXPECT_EQ(file.length(), 50);
    // Room for 64 frames, more than the file holds, so the read has to stop at 50 by itself.
    AudioPCMBuffer back(file.processingFormat(), 64);
    ASSERT_EQ(file.read(back), 50u);
    for (std::uint32_t c = 0; c < 3; ++c) {
        for (std::uint32_t i = 0; i < 50; ++i) {
            // Exact equality holds because the expected value goes through the same single
            // narrowing from double to float.
            ASSERT_EQ(back.floatChannelData()[c][i], static_cast<float>(0.01 * i - 0.1 * c)) << c << "," << i;
        }
    }
}

TEST(WAVWriter, UpdatedHeaderMakesAnOpenFileReadable) {
    tvtest::ScratchDir dir;
    const auto path = dir / "growing.wav";
    WAVWriter writer(path, 16000, 1, WAVSampleFormat::float32);
    const std::vector<float> first(1600, 0.25f);
    writer.write(first.data(), first.size());
    writer.updateHeader();
    writer.write(first.data(), 400);  // after the update: not yet in the header
    {
        AudioFile file(path);  // read while the writer is still open, as after a crash
        EXPECT_EQ(file.length(), 1600);
    }
    writer.updateHeader();
    // 1600 + 400 frames: the second update also takes in those written after the first.
    EXPECT_EQ(AudioFile(path).length(), 2000);
    writer.close();
    EXPECT_THROW(writer.updateHeader(), AudioError);
}

// A writer that dies between header updates: the copy taken while it is
// still open is what a crash leaves on disk.
TEST(WAVHeaderRepair, TheHeaderComesToDescribeEveryWholeFrameOnDisk) {
    tvtest::ScratchDir dir;
    const struct {
        const char* name;
        WAVSampleFormat format;
        std::uint32_t channels;
        // Less than one frame in every case: both formats here use 4 bytes a frame (one float, or
        // two 16-bit samples).
        std::size_t unfinishedBytes;  // of a frame the writer had not finished
    } cases[]{{"float mono", WAVSampleFormat::float32, 1, 0},
              {"float mono, a frame cut", WAVSampleFormat::float32, 1, 3},
              {"16-bit stereo, a frame cut", WAVSampleFormat::pcm16, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "open.wav";
        const auto crashed = dir / "crashed.wav";
        WAVWriter writer(path, 16000, c.channels, c.format);
        std::vector<float> samples(2 * 1600 * c.channels);
        // Values run from 0 to 199/400 = 0.4975, inside full scale, so clipping plays no part.
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 200) / 400.0f;
        writer.write(samples.data(), 1600);
        writer.updateHeader();
        // The pointer moves in samples but the count is in frames: for stereo, it skips 3200
        // floats and writes 1600 frames.
        writer.write(samples.data() + 1600 * c.channels, 1600);  // on disk, not in the header
        // Must come before close(), which would complete the header. Overwriting is needed because
        // each case reuses the same two names.
        std::filesystem::copy_file(path, crashed, std::filesystem::copy_options::overwrite_existing);
        writer.close();
        {
            std::ofstream tail(crashed, std::ios::binary | std::ios::app);
            tail << std::string(c.unfinishedBytes, '\x7f');
        }
        ASSERT_EQ(AudioFile(crashed).length(), 1600);  // what the stale header says

        EXPECT_EQ(repairWAVHeader(crashed), 3200u);
        // Equality covers length too, so the repair must also cut off the unfinished frame's
        // bytes.
        EXPECT_EQ(bytesOf(crashed), bytesOf(path)) << "the header a finished writer leaves, byte for byte";
        AudioFile repaired(crashed);
        ASSERT_EQ(repaired.length(), 3200);
        AudioPCMBuffer back(repaired.processingFormat(), 3200);
        repaired.read(back, 3200);
        ASSERT_EQ(back.frameLength(), 3200u);
    }
}

TEST(WAVHeaderRepair, WhatIsNotAWAVFileIsRefusedUntouched) {
    tvtest::ScratchDir dir;
    const struct {
        const char* name;
        // The binary cases pass an explicit length, as a plain literal would end at its first zero
        // byte. In the last one the chunk claims 0xffff = 65535 bytes and none follow.
        std::string bytes;
        AudioError::Code code;
    } cases[]{{"text", "hello, this is no audio file at all", AudioError::Code::corruptFile},
              {"a header with no data chunk", std::string("RIFF\x04\0\0\0WAVE", 12), AudioError::Code::corruptFile},
              {"a chunk running past the end", std::string("RIFF\x04\0\0\0WAVEfmt \xff\xff\0\0", 20),
               AudioError::Code::corruptFile}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "not.wav";
        // The temporary stream is flushed and closed at the end of this statement, before the
        // repair opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        try {
            repairWAVHeader(path);
            // Non-fatal, so the check of the bytes below and the remaining cases still run.
            ADD_FAILURE() << "repaired";
        } catch (const AudioError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos);
        }
        const auto kept = bytesOf(path);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), c.bytes);
    }
    EXPECT_THROW(repairWAVHeader(dir / "missing.wav"), AudioError);
}

TEST(WAVWriter, ErrorsNameTheFile) {
    tvtest::ScratchDir dir;
    // The parent folder is never created, so the failure has to come from the constructor.
    const auto path = dir / "missing-folder" / "out.wav";
    try {
        WAVWriter writer(path, 16000, 1);
        FAIL() << "created";
    } catch (const AudioError& error) {
        EXPECT_EQ(error.code(), AudioError::Code::writeFailed);
        EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos);
    }
    EXPECT_THROW(WAVWriter(dir / "a.wav", 0, 1), AudioError);
    EXPECT_THROW(WAVWriter(dir / "b.wav", 16000, 0), AudioError);

    WAVWriter writer(dir / "c.wav", 16000, 2);
    AudioPCMBuffer mono(AudioFormat::monoFloat(16000), 4);
    EXPECT_THROW(writer.write(mono), AudioError);
    // The refused mono buffer leaves the stereo writer usable: this close must succeed, and only
    // the second one throws.
    writer.close();
    EXPECT_THROW(writer.close(), AudioError);
}

}  // namespace
}  // namespace platform::audio
