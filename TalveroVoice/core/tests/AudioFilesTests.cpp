/*
 * Checks that audio files are decoded into 16 kHz chunk files and that samples are written to
 * temporary files. The decoding tests write a float WAV into a scratch folder, decode it and read
 * the chunks back. Where a stop or an error must leave nothing behind, the chunks get a folder of
 * their own, so that an empty folder proves the cleanup.
 */
#include "talvero/AudioFiles.h"
#include "talvero/TranscriptionError.h"
#include "talvero/WorkCancelled.h"

#include "CaptureTestSignals.h"

#include "platform/audio/AudioError.h"
#include "platform/audio/WAVWriter.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <stop_token>
#include <thread>

namespace {

using platform::audio::WAVSampleFormat;
using platform::audio::WAVWriter;

// The writer counts frames, not samples, so `interleaved` must hold a whole number of them: 8
// values in 2 channels are 4 frames. Closing before the return completes the file for the reader.
std::filesystem::path writeWav(const std::filesystem::path& path, const std::vector<float>& interleaved,
                               std::uint32_t rate, std::uint32_t channels = 1) {
    WAVWriter writer(path, rate, channels, WAVSampleFormat::float32);
    writer.write(interleaved.data(), interleaved.size() / channels);
    writer.close();
    return path;
}

std::vector<std::size_t> chunkLengths(const std::vector<std::filesystem::path>& chunks) {
    std::vector<std::size_t> lengths;
    for (const auto& chunk : chunks) lengths.push_back(capturetest::readMono(chunk).size());
    return lengths;
}

TEST(DecodeAudioFileTest, CutsSixteenKilohertzFilesIntoChunksAndDropsAShortTail) {
    struct Case {
        double seconds;
        std::vector<std::size_t> chunks;
    };
    // A 50 s chunk is 50 x 16000 = 800000 samples, so 130 s gives two full chunks and 30 s, or
    // 480000 samples. After 100 s the remaining 0.2 s is dropped, but a file that is 0.2 s in all
    // keeps its single short chunk.
    const Case cases[] = {
        {130.0, {800000, 800000, 480000}},
        {100.2, {800000, 800000}},
        {0.2, {3200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        tvtest::ScratchDir dir;
        const auto file = writeWav(dir / "in.wav", capturetest::constant(std::size_t(c.seconds * 16000), 0.25f), 16000);
        const auto chunks = talvero::decodeAudioFile(file, 50.0, dir.path());
        EXPECT_EQ(chunkLengths(chunks), c.chunks);
        for (const auto& chunk : chunks) {
            EXPECT_EQ(chunk.filename().string().rfind("talvero-chunk-", 0), 0u);
            EXPECT_EQ(capturetest::fileRate(chunk), 16000.0);
        }
    }
}

// A stop asked before or while a long file is cut: the chunks written go and
// WorkCancelled says why, so a cancelled import leaves nothing behind.
TEST(DecodeAudioFileTest, AStopEndsTheCutAndRemovesItsChunks) {
    // 400 s make eight chunks of 50 s, which leaves the second half of the test time to ask for a
    // stop while the cut is still running.
    tvtest::ScratchDir dir;
    const auto file = writeWav(dir / "in.wav", capturetest::constant(std::size_t(400 * 16000), 0.25f), 16000);
    const std::filesystem::path chunks = dir / "chunks";
    std::filesystem::create_directory(chunks);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(talvero::decodeAudioFile(file, 50.0, chunks, stop.get_token()), talvero::WorkCancelled);
    EXPECT_TRUE(std::filesystem::is_empty(chunks));

    // Asked from another thread once the first chunk is on disk.
    std::stop_source later;
    // Lets the waiting loop end when the cutter is done before a chunk was ever seen; without it
    // the loop could spin forever on an empty folder.
    std::atomic<bool> ended{false};
    std::thread cutter([&] {
        try {
            // Either outcome passes: the stop arrives in time and the call throws, or the cut
            // finishes first and its chunks are removed here, so the folder must be empty both
            // ways.
            const auto written = talvero::decodeAudioFile(file, 50.0, chunks, later.get_token());
            for (const auto& chunk : written) std::filesystem::remove(chunk);  // it ran to the end first
        } catch (const talvero::WorkCancelled&) {
        }
        ended = true;
    });
    while (std::filesystem::is_empty(chunks) && !ended) std::this_thread::yield();
    later.request_stop();
    // The chunks are removed on the cutter's thread, so the folder is checked only after the join.
    cutter.join();
    EXPECT_TRUE(std::filesystem::is_empty(chunks));
}

TEST(DecodeAudioFileTest, OtherRatesAreResampledAndChannelsAveraged) {
    tvtest::ScratchDir dir;
    // 44.1 kHz stereo, 130 s: the left channel carries the tone, the right is silent.
    const std::size_t frames = 44100 * 130;
    std::vector<float> stereo(frames * 2, 0.0f);
    const auto left = capturetest::tone(300.0, 44100, frames, 0.5f);
    // Even positions are the left channel; the odd ones keep their zeros.
    for (std::size_t i = 0; i < frames; ++i) stereo[2 * i] = left[i];
    const auto file = writeWav(dir / "in.wav", stereo, 44100, 2);

    const auto chunks = talvero::decodeAudioFile(file, 50.0, dir.path());
    const auto lengths = chunkLengths(chunks);
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_EQ(lengths[0], 800000u);  // chunk lengths count 16 kHz samples
    EXPECT_EQ(lengths[1], 800000u);
    // The last chunk holds the remaining 30 s. Resampling may shift the total slightly, hence a
    // tolerance of 64 samples, or 4 ms.
    EXPECT_NEAR(static_cast<double>(lengths[2]), 480000.0, 64.0);
    const auto first = capturetest::readMono(chunks[0]);
    EXPECT_NEAR(capturetest::peakOf(first), 0.25f, 0.01f);  // (L + R) / 2
    // Shows that the pitch survived: 44.1 kHz samples merely relabelled as 16 kHz would turn 300
    // Hz into about 109 Hz.
    EXPECT_GT(capturetest::tonePower(first, 300.0, 16000), 100 * capturetest::tonePower(first, 1000.0, 16000));
}

TEST(DecodeAudioFileTest, ErrorsReachTheCaller) {
    tvtest::ScratchDir dir;
    EXPECT_THROW(talvero::decodeAudioFile(dir / "missing.wav", 50.0, dir.path()), platform::audio::AudioError);
    // A file with no samples is not an error; it yields no chunks.
    const auto empty = writeWav(dir / "empty.wav", {}, 16000);
    EXPECT_TRUE(talvero::decodeAudioFile(empty, 50.0, dir.path()).empty());
}

// A file cut short after the first chunks: the error reaches the caller,
// which never learns the chunks' names, so none may stay.
TEST(DecodeAudioFileTest, AFileThatFailsHalfWayLeavesNoChunks) {
    for (const double present : {60.0, 110.0}) {
        SCOPED_TRACE(present);
        tvtest::ScratchDir dir;
        const auto file = writeWav(dir / "in.wav", capturetest::constant(130 * 16000, 0.25f), 16000);
        // Cuts the data but leaves the header's promise of 130 s. With 44 bytes taken for the
        // header and 4 per sample, 60 s keeps 3840044 bytes: one full chunk can be written before
        // the data runs out, and with 110 s two.
        std::filesystem::resize_file(file, 44 + static_cast<std::uintmax_t>(present * 16000) * 4);
        const auto chunks = dir / "chunks";
        std::filesystem::create_directories(chunks);
        EXPECT_THROW(talvero::decodeAudioFile(file, 50.0, chunks), platform::audio::AudioError);
        EXPECT_TRUE(std::filesystem::is_empty(chunks));
    }
}

TEST(WriteTemporaryAudioFileTest, WritesOwnerOnlyFilesAndNothingForNoSamples) {
    tvtest::ScratchDir dir;
    EXPECT_FALSE(talvero::writeTemporaryAudioFile({}, "talvero-live", dir.path()));
    // A missing folder gives no file and is not created.
    EXPECT_FALSE(talvero::writeTemporaryAudioFile(capturetest::constant(10, 0.1f), "talvero-live", dir / "missing"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    const auto samples = capturetest::tone(440, 16000, 1000, 0.3f);
    const auto file = talvero::writeTemporaryAudioFile(samples, "talvero-live", dir.path());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->parent_path(), dir.path());
    EXPECT_EQ(file->filename().string().size(), std::string("talvero-live-").size() + 36 + 4);
    struct stat info {};
    ASSERT_EQ(::stat(file->c_str(), &info), 0);
    // The mask drops the file type bits; 0600 lets the owner read and write and nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Compared exactly, so the samples must pass through the file unchanged.
    EXPECT_EQ(capturetest::readMono(*file), samples);
}

}  // namespace
