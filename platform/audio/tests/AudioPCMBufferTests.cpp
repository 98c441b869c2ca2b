/*
 * Pins down the rules of AudioFormat and AudioPCMBuffer. A format decides how many buffers exist,
 * how far apart a channel's samples lie and which typed view is non-null. Capacity is fixed at
 * construction, whereas frameLength is set separately and says how much of it holds audio. Copies
 * own their samples and their channel pointers.
 */
#include "platform/audio/AudioError.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioPCMBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace platform::audio {
namespace {

TEST(AudioFormat, EqualityComparesEveryField) {
    const AudioFormat base{48000.0, 2, CommonFormat::int16, true};
    struct Case {
        const char* name;
        AudioFormat other;
    };
    // Each case differs from the base in one field, so a comparison that skips a field fails under
    // that name. The half hertz shows that rates are not rounded first.
    const Case cases[] = {
        {"rate", {48000.5, 2, CommonFormat::int16, true}},
        {"channels", {48000.0, 1, CommonFormat::int16, true}},
        {"sample type", {48000.0, 2, CommonFormat::int32, true}},
        {"layout", {48000.0, 2, CommonFormat::int16, false}},
    };
    for (const auto& c : cases) {
        EXPECT_NE(base, c.other) << c.name;
    }
    EXPECT_EQ(base, (AudioFormat{48000.0, 2, CommonFormat::int16, true}));
    EXPECT_EQ(AudioFormat::monoFloat(16000.0), (AudioFormat{16000.0, 1, CommonFormat::float32, false}));
}

TEST(AudioFormat, FrameSizeAndValidity) {
    // Interleaved frames hold all channels: 6 × 2 bytes = 12. In the planar case below, a frame is
    // one sample in one channel's buffer, so six float64 channels still give 8.
    EXPECT_EQ((AudioFormat{8000.0, 6, CommonFormat::int16, true}).bytesPerFrame(), 12u);
    EXPECT_EQ((AudioFormat{8000.0, 6, CommonFormat::float64, false}).bytesPerFrame(), 8u);
    EXPECT_FALSE((AudioFormat{0.0, 1, CommonFormat::float32, false}).isValid());
    EXPECT_FALSE((AudioFormat{-1.0, 1, CommonFormat::float32, false}).isValid());
    EXPECT_FALSE((AudioFormat{16000.0, 0, CommonFormat::float32, false}).isValid());
    // Comparisons such as `rate <= 0` are false for NaN, so a validity check written that way
    // would let it through.
    EXPECT_FALSE((AudioFormat{std::numeric_limits<double>::quiet_NaN(), 1, CommonFormat::float32, false}).isValid());
}

TEST(AudioPCMBuffer, OnlyTheMatchingTypedViewExists) {
    AudioPCMBuffer floats(AudioFormat::monoFloat(16000), 4);
    EXPECT_NE(floats.floatChannelData(), nullptr);
    EXPECT_EQ(floats.int16ChannelData(), nullptr);
    EXPECT_EQ(floats.int32ChannelData(), nullptr);
    EXPECT_EQ(floats.float64ChannelData(), nullptr);

    AudioPCMBuffer shorts(AudioFormat{16000, 2, CommonFormat::int16, false}, 4);
    EXPECT_EQ(shorts.floatChannelData(), nullptr);
    ASSERT_NE(shorts.int16ChannelData(), nullptr);
    // Planar audio has one buffer per channel.
    EXPECT_EQ(shorts.bufferCount(), 2u);
}

TEST(AudioPCMBuffer, InterleavedChannelPointersShareOneBuffer) {
    AudioPCMBuffer buffer(AudioFormat{16000, 3, CommonFormat::int16, true}, 2);
    ASSERT_EQ(buffer.stride(), 3u);
    ASSERT_EQ(buffer.bufferCount(), 1u);
    std::int16_t* const* channels = buffer.int16ChannelData();
    for (std::uint32_t frame = 0; frame < 2; ++frame) {
        for (std::uint32_t c = 0; c < 3; ++c) {
            // Channel pointers start one sample apart and step by the stride. Frame 1 of channel 2
            // is channels[2][3], which is element 5 of the raw data and holds 12.
            channels[c][frame * buffer.stride()] = static_cast<std::int16_t>(10 * frame + c);
        }
    }
    std::int16_t raw[6];
    std::memcpy(raw, buffer.bufferData(0), sizeof raw);
    const std::int16_t expected[6] = {0, 1, 2, 10, 11, 12};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(raw[i], expected[i]) << i;
    }
}

TEST(AudioPCMBuffer, FrameLengthIsBoundedByCapacity) {
    AudioPCMBuffer buffer(AudioFormat::monoFloat(16000), 10);
    // A new buffer has room but no audio; whoever fills it must set the length.
    EXPECT_EQ(buffer.frameLength(), 0u);
    buffer.setFrameLength(10);
    EXPECT_EQ(buffer.frameLength(), 10u);
    try {
        buffer.setFrameLength(11);
        FAIL() << "no error";
    } catch (const AudioError& error) {
        EXPECT_EQ(error.code(), AudioError::Code::invalidArgument);
    }
    // The rejected call must leave the earlier length untouched.
    EXPECT_EQ(buffer.frameLength(), 10u);
}

TEST(AudioPCMBuffer, RejectsInvalidFormat) {
    EXPECT_THROW(AudioPCMBuffer(AudioFormat{0.0, 1, CommonFormat::float32, false}, 4), AudioError);
    EXPECT_THROW(AudioPCMBuffer(AudioFormat{16000.0, 0, CommonFormat::float32, false}, 4), AudioError);
}

TEST(AudioPCMBuffer, CopyIsDeepAndKeepsItsOwnPointers) {
    AudioPCMBuffer original(AudioFormat{16000, 2, CommonFormat::float32, false}, 3);
    original.floatChannelData()[1][2] = 0.25f;
    original.setFrameLength(3);
    AudioPCMBuffer copy = original;
    // Changed after the copy was made, so a copy sharing the samples would now show -1.
    original.floatChannelData()[1][2] = -1.0f;
    EXPECT_EQ(copy.frameLength(), 3u);
    EXPECT_FLOAT_EQ(copy.floatChannelData()[1][2], 0.25f);
    // The pointer table must be rebuilt for the copy. One copied as it stands would still lead
    // into the original's samples.
    EXPECT_NE(copy.floatChannelData()[1], original.floatChannelData()[1]);

    AudioPCMBuffer moved = std::move(copy);
    EXPECT_FLOAT_EQ(moved.floatChannelData()[1][2], 0.25f);
}

}  // namespace
}  // namespace platform::audio
