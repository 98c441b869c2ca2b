/*
 * Pins the exact bytes that AudioWAV::data writes for mono 16-bit PCM: a 44-byte header followed
 * by two bytes per sample. The header is compared byte by byte, while sample values are read back
 * through sampleAt, so the cases share one assumption about where the data starts. The remaining
 * cases cover clamping, peak normalisation and the range of sample rates that is accepted.
 */
#include "ombrisonic/foundation/AudioWAV.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ombrisonic {
namespace {

// Joins two little-endian bytes after the header; index 1 reads bytes 46 and 47. The cast to
// int16_t restores the sign, so 0x01, 0x80 becomes 0x8001 and then -32767. There is no bounds
// check, so index must be below the number of samples encoded.
std::int16_t sampleAt(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    const std::size_t at = 44 + 2 * index;
    return static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

TEST(AudioWAV, EmptyInputIsTheBareHeader) {
    const std::vector<std::uint8_t> expected = {
        'R', 'I', 'F', 'F', 36, 0, 0, 0,                  // RIFF size = 0 + 36
        'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',           //
        16, 0, 0, 0,                                      // fmt chunk size
        1, 0, 1, 0,                                       // PCM, one channel
        0x80, 0x3E, 0, 0,                                 // 16000 Hz
        0x00, 0x7D, 0, 0,                                 // 32000 bytes per second
        2, 0, 16, 0,                                      // block align, bits
        'd', 'a', 't', 'a', 0, 0, 0, 0,                   // no samples
    };
    EXPECT_EQ(AudioWAV::data({}, 16000, false), expected);
    EXPECT_EQ(AudioWAV::data({}, 16000, true), expected);
}

TEST(AudioWAV, HeaderSizesAndRatesForSamples) {
    const std::vector<float> samples(3, 0.0f);
    const auto bytes = AudioWAV::data(samples, 22050.7, false);
    ASSERT_EQ(bytes.size(), 44u + 6u);
    const std::vector<std::uint8_t> sizes = {bytes[4], bytes[5], bytes[40], bytes[41]};
    // 42 is 36 + 6 and 6 is three samples of two bytes. Only the low two bytes of each size field
    // are compared. Doubling the already truncated rate would give 44100 in the next check, not
    // 44101.
    EXPECT_EQ(sizes, (std::vector<std::uint8_t>{42, 0, 6, 0}));
    // 22050.7 -> 22050 (0x5622); byte rate trunc(44101.4) = 44101 (0xAC45).
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 24, bytes.begin() + 32)),
              (std::vector<std::uint8_t>{0x22, 0x56, 0, 0, 0x45, 0xAC, 0, 0}));
}

TEST(AudioWAV, Quantisation) {
    struct Case {
        float in;
        std::int16_t out;
    };
    // The scale is 32767 on both sides, so -32768 is not produced even for negative infinity. NaN
    // lands on the positive limit.
    const Case cases[] = {
        {0.0f, 0},
        {0.5f, 16383},    // 16383.5 truncated toward zero
        {-0.5f, -16383},
        {1.0f, 32767},
        {7.0f, 32767},
        {-1.0f, -32767},
        {-3.0f, -32767},  // clamped at -1
        {std::numeric_limits<float>::quiet_NaN(), 32767},
        {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), -32767},
    };
    std::vector<float> samples;
    for (const auto& c : cases) samples.push_back(c.in);
    const auto bytes = AudioWAV::data(samples, 16000, false);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(sampleAt(bytes, i), cases[i].out) << "sample " << cases[i].in;
    }
}

TEST(AudioWAV, NormalizeDividesByThePeak) {
    const std::vector<float> samples = {0.5f, -0.25f};
    const auto bytes = AudioWAV::data(samples, 16000, true);
    EXPECT_EQ(sampleAt(bytes, 0), 32767);
    EXPECT_EQ(sampleAt(bytes, 1), -16383);

    // NaN must not become the peak: the peak here is 0.2, which turns -0.2 into -1 and 0.1 into
    // 0.5.
    const std::vector<float> withNaN = {std::numeric_limits<float>::quiet_NaN(), -0.2f, 0.1f};
    const auto normalised = AudioWAV::data(withNaN, 16000, true);
    EXPECT_EQ(sampleAt(normalised, 0), 32767);
    EXPECT_EQ(sampleAt(normalised, 1), -32767);
    EXPECT_EQ(sampleAt(normalised, 2), 16383);

    // A zero peak must not be divided by, since 0/0 is NaN and would come out as 32767 instead of
    // silence.
    const std::vector<float> silence = {0.0f, 0.0f};
    const auto quiet = AudioWAV::data(silence, 16000, true);
    EXPECT_EQ(sampleAt(quiet, 0), 0);
}

TEST(AudioWAV, RejectsRatesTheHeaderCannotHold) {
    // The upper limit follows the byte rate, which is twice the sample rate: 2 * 2147483647 =
    // 4294967294 still fits in 32 unsigned bits, 2 * 2147483648 does not.
    for (const double rate : {-1.0, 2147483648.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(AudioWAV::data({}, rate, false), std::invalid_argument) << rate;
    }
    EXPECT_NO_THROW(AudioWAV::data({}, 0.0, false));
    EXPECT_NO_THROW(AudioWAV::data({}, 2147483647.0, false));
}

}  // namespace
}  // namespace ombrisonic
