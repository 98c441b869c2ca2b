/*
 * Tests BufferCaptureSource, a capture source fed by hand. Audio is queued with append; start
 * delivers the first whole buffer at once, and feedAll delivers the other whole buffers and
 * returns how many. Delivery ends with stop, and failed starts leave the source not running.
 */
#include "platform/audio/BufferCaptureSource.h"
#include "platform/audio/AudioError.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using platform::audio::AudioCaptureSource;
using platform::audio::AudioError;
using platform::audio::AudioFormat;
using platform::audio::AudioPCMBuffer;
using platform::audio::BufferCaptureSource;
using platform::audio::CommonFormat;

// Each value is its own index, so a lost, repeated or reordered sample breaks the sequence. Floats
// hold integers this small exactly.
std::vector<float> ramp(std::size_t count) {
    std::vector<float> values(count);
    std::iota(values.begin(), values.end(), 0.0f);
    return values;
}

TEST(BufferCaptureSourceTest, DeliversWholeInterleavedBuffersStartingWithTheFirstOnStart) {
    // The source is declared planar, yet the callback below receives interleaved buffers.
    BufferCaptureSource source(AudioFormat{44100.0, 2, CommonFormat::float32, false});
    source.append(ramp(2 * 2048 * 2 + 10));  // two whole stereo buffers and a remainder
    std::vector<float> seen;
    source.start([&](const AudioPCMBuffer& buffer) {
        EXPECT_TRUE(buffer.format().interleaved);
        EXPECT_EQ(buffer.frameLength(), AudioCaptureSource::tapFrames);
        const float* data = buffer.floatChannelData()[0];
        seen.insert(seen.end(), data, data + 2 * buffer.frameLength());
    }, [] {});
    EXPECT_EQ(seen.size(), 2u * 2048u);  // the first buffer arrived inside start
    EXPECT_EQ(source.feedAll(), 1u);     // the remainder waits for more audio
    EXPECT_EQ(seen, ramp(2 * 2048 * 2));
    // The 5 stereo frames left over join these 2048, giving one whole buffer and 5 frames still
    // waiting.
    source.append(ramp(2 * 2048));
    EXPECT_EQ(source.feedAll(), 1u);
}

TEST(BufferCaptureSourceTest, FailuresOnDemand) {
    BufferCaptureSource source(AudioFormat::monoFloat(16000.0));
    source.append(ramp(4096));
    // Format and queued audio are both fine, so the injected failure is the sole reason for start
    // to throw.
    source.failNextStart("device busy");
    try {
        source.start([](const AudioPCMBuffer&) {}, [] {});
        FAIL();
    } catch (const AudioError& error) {
        EXPECT_EQ(error.code(), AudioError::Code::captureFailed);
        EXPECT_STREQ(error.what(), "device busy");
    }
    EXPECT_FALSE(source.running());

    source.setFormat(std::nullopt);
    EXPECT_FALSE(source.inputFormat());
    EXPECT_THROW(source.start([](const AudioPCMBuffer&) {}, [] {}), AudioError);

    // Has a format but no audio, so start has no first buffer to deliver.
    BufferCaptureSource empty(AudioFormat::monoFloat(16000.0));
    EXPECT_THROW(empty.start([](const AudioPCMBuffer&) {}, [] {}), AudioError);
    EXPECT_FALSE(empty.running());
}

TEST(BufferCaptureSourceTest, SelectsOnlyKnownSourcesAndStopsDelivering) {
    BufferCaptureSource source(AudioFormat::monoFloat(48000.0));
    source.setKnownSources({"usb-mic"});
    source.selectSource("usb-mic");
    source.selectSource("");
    source.selectSource("gone");
    // Names outside the known list are ignored without an error, and the earlier choice stays.
    EXPECT_EQ(source.selectedSource(), "usb-mic");

    int interruptions = 0;
    int buffers = 0;
    source.append(ramp(3 * 2048));
    source.start([&](const AudioPCMBuffer&) { ++buffers; }, [&] { ++interruptions; });
    source.interrupt();
    source.stop();
    // Three buffers were queued and one went out in start. The other two are held back after stop,
    // and the second interrupt is not reported either.
    EXPECT_EQ(source.feedAll(), 0u);
    source.interrupt();
    EXPECT_EQ(buffers, 1);
    EXPECT_EQ(interruptions, 1);
}

}  // namespace
