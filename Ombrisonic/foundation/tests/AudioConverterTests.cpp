/*
 * Checks conversion of samples, buffers and files to mono float at a target rate. Most tests feed
 * sine tones and judge the result by its length and its count of rising zero crossings, which
 * together show that neither duration nor pitch changed. Where block-wise work or a reused
 * converter must not alter a sample, the output is compared exactly with that of a single pass or
 * a fresh converter. File tests write WAV files into a scratch directory, some cut short, and
 * follow the blocks to a sink or descriptor.
 */
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/AudioConverterError.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/audio/PCMConverter.h"
#include "platform/audio/WAVWriter.h"

#include <TestSupport.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <thread>

namespace ombrisonic {
namespace {

using platform::audio::AudioError;
using platform::audio::AudioFile;
using platform::audio::AudioFormat;
using platform::audio::AudioPCMBuffer;
using platform::audio::CommonFormat;
using Quality = AudioConverter::ResamplerQuality;

// The peak is 0.5, which leaves room for filter overshoot, and the phase starts at zero.
std::vector<float> sine(double frequency, double rate, std::size_t frames) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    }
    return out;
}

// Counts steps from below zero to zero or above, about one per cycle of a tone. The zero at the
// very start has no sample before it and is not counted, so callers allow a difference of one or
// more.
std::size_t risingZeroCrossings(const std::vector<float>& samples) {
    std::size_t count = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        count += samples[i - 1] < 0.0f && samples[i] >= 0.0f;
    }
    return count;
}

void writeMonoWav(const std::filesystem::path& path, std::uint32_t rate, const std::vector<float>& samples) {
    platform::audio::WAVWriter writer(path, rate, 1, platform::audio::WAVSampleFormat::pcm16);
    writer.write(samples.data(), samples.size());
    // Closes before returning, because callers reopen or cut the file at once and need it
    // complete.
    writer.close();
}

// A 16-bit mono WAV declaring `declared` frames of which only `present` are in the file.
std::filesystem::path truncatedWav(const tvtest::ScratchDir& dir, std::uint32_t rate, std::size_t declared,
                                   std::size_t present) {
    // The file is first written in full and then cut, so its header still promises the declared
    // frames. The size kept is 44 header bytes plus 2 bytes for each 16-bit frame.
    const auto path = dir / "cut.wav";
    writeMonoWav(path, rate, sine(440, rate, declared));
    std::filesystem::resize_file(path, 44 + 2 * present);
    return path;
}

// Log records of one test, in place of syslog.
class CapturedLog {
public:
    CapturedLog() {
        // Installs itself as the one record sink, replacing an earlier one. The views are joined
        // into an owned string before the call returns, and the lock covers records that arrive
        // from several threads.
        AppLogger::setRecordSink([this](AppLogger::Level level, std::string_view, std::string_view category,
                                        std::string_view message) {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::string(AppLogger::mirrorWord(level)) + " " + std::string(category) + ": " +
                             std::string(message));
        });
    }
    // Removes the sink first, since the lambda points into this object, whose members are
    // destroyed next.
    ~CapturedLog() { AppLogger::setRecordSink({}); }
    // A copy would not be registered, yet its destructor would remove the sink of the original.
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // Returns a copy made under the lock, so the caller can read it while logging goes on.
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Needs at least one channel, and channels of equal length: the first one sets the capacity, and a
// longer one would be copied past the end of its plane.
AudioPCMBuffer planarFloat(double rate, const std::vector<std::vector<float>>& channels) {
    AudioPCMBuffer buffer(AudioFormat{rate, static_cast<std::uint32_t>(channels.size()), CommonFormat::float32, false},
                          static_cast<std::uint32_t>(channels[0].size()));
    for (std::size_t c = 0; c < channels.size(); ++c) {
        std::copy(channels[c].begin(), channels[c].end(), buffer.floatChannelData()[c]);
    }
    // A buffer has its capacity from the start, but its frames count as present only once the
    // length is set.
    buffer.setFrameLength(static_cast<std::uint32_t>(channels[0].size()));
    return buffer;
}

// Exceptions of other types pass through and fail the calling test.
template <typename Action>
AudioConverterError::Code converterErrorOf(Action&& action) {
    try {
        action();
    } catch (const AudioConverterError& error) {
        return error.code();
    }
    ADD_FAILURE() << "no AudioConverterError";
    // Needed only to return something; the failure has already been recorded, whatever code the
    // caller compares with.
    return AudioConverterError::Code::sampleBufferCopyFailed;
}

TEST(AudioConverter, DefaultTargetIsSixteenKilohertzMonoFloat) {
    AudioConverter converter;
    EXPECT_EQ(converter.targetFormat(), AudioFormat::monoFloat(16000));
    EXPECT_EQ(converter.resamplerQuality(), Quality::balanced);
    EXPECT_FALSE(converter.debug());
    EXPECT_EQ(AudioConverter(24000.0, Quality::best).targetFormat(), AudioFormat::monoFloat(24000));
    EXPECT_THROW(AudioConverter(0.0), std::invalid_argument);
    // NaN needs its own case because comparisons such as rate <= 0 are false for it.
    EXPECT_THROW(AudioConverter(std::nan("")), std::invalid_argument);
}

// The rate is compared exactly, so 16000.001 does not match. The interleaved flag counts too,
// although it makes no difference to the order of mono samples.
TEST(AudioConverter, IsTargetFormatComparesEveryField) {
    AudioConverter converter;
    EXPECT_TRUE(converter.isTargetFormat(AudioFormat{16000, 1, CommonFormat::float32, false}));
    EXPECT_FALSE(converter.isTargetFormat(AudioFormat{16000.001, 1, CommonFormat::float32, false}));
    EXPECT_FALSE(converter.isTargetFormat(AudioFormat{16000, 2, CommonFormat::float32, false}));
    EXPECT_FALSE(converter.isTargetFormat(AudioFormat{16000, 1, CommonFormat::int16, false}));
    EXPECT_FALSE(converter.isTargetFormat(AudioFormat{16000, 1, CommonFormat::float32, true}));
}

TEST(AudioConverter, ResampleKeepsEqualRatesAndEmptyInputUntouched) {
    AudioConverter converter;
    // The rates differ here, so it is the empty input that gives the empty result.
    EXPECT_TRUE(converter.resample({}, 44100).empty());
    const std::vector<float> samples = {0.1f, -2.0f, std::nanf(""), 5.0f};
    const auto same = converter.resample(samples, 16000);
    ASSERT_EQ(same.size(), samples.size());
    // Bytes are compared because NaN is unequal to itself. This also shows that -2.0 and 5.0 were
    // not clipped.
    EXPECT_EQ(std::memcmp(same.data(), samples.data(), samples.size() * sizeof(float)), 0);
}

TEST(AudioConverter, ResampleLengthAndPitch) {
    struct Case {
        double sourceRate;
        double targetRate;
    };
    for (const auto c : {Case{48000, 16000}, Case{44100, 16000}, Case{8000, 16000}, Case{16000, 24000}}) {
        AudioConverter converter(c.targetRate);
        // With one second of input, the frame count equals the source rate and the expected output
        // count equals the target rate.
        const auto source = sine(440, c.sourceRate, static_cast<std::size_t>(c.sourceRate));  // one second
        const auto out = converter.resample(source, c.sourceRate);
        EXPECT_NEAR(static_cast<double>(out.size()), c.targetRate, 1.0) << c.sourceRate << " -> " << c.targetRate;
        // Checked apart from the length, since output of the right size could still carry a tone
        // at the wrong pitch.
        EXPECT_NEAR(static_cast<double>(risingZeroCrossings(out)), 440.0, 1.0) << c.sourceRate;
    }
}

TEST(AudioConverter, LongResampleRunsInBlocksAndReusesItsConverter) {
    // Five seconds at 48 kHz: several input blocks. Every quality, twice on the
    // same object: the reused converter must start the second call afresh.
    for (const auto quality : {AudioConverter::ResamplerQuality::fast, AudioConverter::ResamplerQuality::balanced,
                               AudioConverter::ResamplerQuality::best}) {
        // The object is const, yet it keeps a converter between calls, so nothing in the type
        // hints at the state that the repeated calls below are testing.
        const AudioConverter converter(16000.0, quality);
        const auto source = sine(440, 48000, 5 * 48000);
        const auto first = converter.resample(source, 48000);
        EXPECT_NEAR(static_cast<double>(first.size()), 5 * 16000.0, 1.0);
        EXPECT_NEAR(static_cast<double>(risingZeroCrossings(first)), 5 * 440.0, 1.0);
        // Exact equality: filter history left over from the first call would change the opening
        // samples.
        EXPECT_EQ(converter.resample(source, 48000), first);
        // A call at another rate between them does not leak into the next.
        converter.resample(sine(440, 44100, 44100), 44100);
        EXPECT_EQ(converter.resample(source, 48000), first);

        // The blocks do not change a sample: the same as one pass over the whole input.
        platform::audio::PCMConverter whole(AudioFormat::monoFloat(48000), AudioFormat::monoFloat(16000), quality);
        AudioPCMBuffer input(AudioFormat::monoFloat(48000), static_cast<std::uint32_t>(source.size()));
        std::copy(source.begin(), source.end(), input.floatChannelData()[0]);
        input.setFrameLength(static_cast<std::uint32_t>(source.size()));
        // Holds 96000 frames where about 80000 are expected.
        AudioPCMBuffer output(AudioFormat::monoFloat(16000), 6 * 16000);
        bool given = false;
        // Gives out the whole input on the first call and a null block with end of stream
        // afterwards. It hands over a pointer, so input must stay alive until the loop ends.
        const platform::audio::InputBlock serve = [&](std::uint32_t, platform::audio::InputStatus& status) {
            status = given ? platform::audio::InputStatus::endOfStream : platform::audio::InputStatus::haveData;
            const AudioPCMBuffer* block = given ? nullptr : &input;
            given = true;
            return block;
        };
        std::vector<float> reference;
        // Starts with haveData so that convert runs at least once. Output is appended before the
        // status is tested again, so frames delivered together with endOfStream are kept.
        for (auto status = platform::audio::ConvertStatus::haveData;
             status != platform::audio::ConvertStatus::endOfStream;) {
            status = whole.convert(output, serve);
            reference.insert(reference.end(), output.floatChannelData()[0],
                             output.floatChannelData()[0] + output.frameLength());
        }
        EXPECT_EQ(first, reference) << static_cast<int>(quality);
    }
}

// Zero and negative rates already fail as a source format. 44100.5 is accepted as a format and
// fails one step later, when the converter is made, hence the different code.
TEST(AudioConverter, ResampleRejectsImpossibleSourceRates) {
    AudioConverter converter;
    const std::vector<float> samples(10, 0.0f);
    EXPECT_EQ(converterErrorOf([&] { converter.resample(samples, 0.0); }),
              AudioConverterError::Code::failedToCreateSourceFormat);
    EXPECT_EQ(converterErrorOf([&] { converter.resample(samples, -8000.0); }),
              AudioConverterError::Code::failedToCreateSourceFormat);
    EXPECT_EQ(converterErrorOf([&] { converter.resample(samples, 44100.5); }),
              AudioConverterError::Code::failedToCreateConverter);
}

TEST(AudioConverter, BufferInTargetFormatIsCopiedAsIs) {
    AudioConverter converter;
    const std::vector<float> samples = {0.25f, -0.75f, 3.0f};  // out of range survives: no converter ran
    const auto buffer = planarFloat(16000, {samples});
    // The rate, channel count and sample type match the target, so 3.0 comes back exactly.
    EXPECT_EQ(converter.resampleBuffer(buffer), samples);
}

TEST(AudioConverter, StereoIntegerBufferGoesThroughTheConverter) {
    AudioConverter converter;
    const std::uint32_t frames = 4800;
    AudioPCMBuffer buffer(AudioFormat{48000, 2, CommonFormat::int16, true}, frames);
    const auto tone = sine(440, 48000, frames);
    // Interleaved samples of one channel lie two apart, hence the index 2 * i on each channel's
    // own pointer.
    for (std::uint32_t i = 0; i < frames; ++i) {
        buffer.int16ChannelData()[0][2 * i] = static_cast<std::int16_t>(tone[i] * 32767);
        buffer.int16ChannelData()[1][2 * i] = static_cast<std::int16_t>(tone[i] * 32767);
    }
    buffer.setFrameLength(frames);
    for (int round = 0; round < 2; ++round) {  // the second round reuses the cached converter
        const auto out = converter.resampleBuffer(buffer);
        // 4800 frames at 48 kHz are a tenth of a second: 1600 samples at 16 kHz and 44 cycles of
        // 440 Hz.
        EXPECT_NEAR(static_cast<double>(out.size()), frames / 3.0, 1.0);
        EXPECT_NEAR(static_cast<double>(risingZeroCrossings(out)), 44.0, 1.0);
        float peak = 0;
        for (float x : out) peak = std::max(peak, std::fabs(x));
        // Both channels carry the same tone, so averaging keeps the peak at 0.5, while adding them
        // would double it.
        EXPECT_NEAR(peak, 0.5f, 0.02f);
    }
}

// One pass of a bare converter over the whole buffer, as the reference.
std::vector<float> convertInOnePass(const AudioPCMBuffer& buffer, const AudioFormat& target) {
    platform::audio::PCMConverter whole(buffer.format(), target);
    // The expected output length plus 8192 spare frames. The loop below still goes by the status,
    // so the result does not depend on a single call being enough.
    AudioPCMBuffer output(target, static_cast<std::uint32_t>(buffer.frameLength() * target.sampleRate /
                                                                 buffer.format().sampleRate) + 8192);
    bool given = false;
    // Serves the caller's buffer itself, without a copy, and then signals the end with a null
    // block.
    const platform::audio::InputBlock serve = [&](std::uint32_t, platform::audio::InputStatus& status) {
        status = given ? platform::audio::InputStatus::endOfStream : platform::audio::InputStatus::haveData;
        const AudioPCMBuffer* block = given ? nullptr : &buffer;
        given = true;
        return block;
    };
    std::vector<float> out;
    // The frames of the last call are appended before the loop ends, so the tail of the filter is
    // not lost.
    for (auto status = platform::audio::ConvertStatus::haveData; status != platform::audio::ConvertStatus::endOfStream;) {
        status = whole.convert(output, serve);
        out.insert(out.end(), output.floatChannelData()[0], output.floatChannelData()[0] + output.frameLength());
    }
    return out;
}

TEST(AudioConverter, LongStereoBufferRunsInBlocksWithTheSamplesOfOnePass) {
    // Three seconds at 48 kHz: several blocks, in both layouts and two sample types.
    const std::uint32_t frames = 3 * 48000;
    const auto left = sine(440, 48000, frames);
    // The right channel has a different tone, so a path that lost one channel would differ from
    // the reference.
    const auto right = sine(1000, 48000, frames);
    for (const auto& format : {AudioFormat{48000, 2, CommonFormat::int16, true},
                               AudioFormat{48000, 2, CommonFormat::float32, false}}) {
        AudioPCMBuffer buffer(format, frames);
        for (std::uint32_t i = 0; i < frames; ++i) {
            // Both formats get the same tones, but the index differs: interleaved int16 steps by
            // two, planar float by one.
            if (format.commonFormat == CommonFormat::int16) {
                buffer.int16ChannelData()[0][2 * i] = static_cast<std::int16_t>(left[i] * 32767);
                buffer.int16ChannelData()[1][2 * i] = static_cast<std::int16_t>(right[i] * 32767);
            } else {
                buffer.floatChannelData()[0][i] = left[i];
                buffer.floatChannelData()[1][i] = right[i];
            }
        }
        buffer.setFrameLength(frames);
        AudioConverter converter;
        const auto out = converter.resampleBuffer(buffer);
        EXPECT_NEAR(static_cast<double>(out.size()), frames / 3.0, 1.0);
        // Exact, because splitting the input into blocks must not disturb the filter at the seams.
        EXPECT_EQ(out, convertInOnePass(buffer, AudioFormat::monoFloat(16000))) << format.interleaved;
        EXPECT_EQ(converter.resampleBuffer(buffer), out);  // the cached converter starts afresh
    }
}

// The 1000 Hz buffer runs first to leave its history in the cached converter. The 300 Hz result
// must then equal that of an object which has seen nothing else.
TEST(AudioConverter, CachedConverterStartsEachBufferFresh) {
    AudioConverter converter;
    const auto first = planarFloat(44100, {sine(1000, 44100, 4410)});
    const auto second = planarFloat(44100, {sine(300, 44100, 4410)});
    const auto expected = AudioConverter().resampleBuffer(second);
    converter.resampleBuffer(first);
    EXPECT_EQ(converter.resampleBuffer(second), expected);
}

TEST(AudioConverter, MoreThanTwoChannelsAreAveragedPerFrame) {
    AudioConverter converter;
    std::vector<std::vector<float>> channels(6, std::vector<float>(7));
    for (std::size_t c = 0; c < 6; ++c) {
        for (std::size_t i = 0; i < 7; ++i) channels[c][i] = 0.01f * static_cast<float>(c * 10 + i);
    }
    const auto out = converter.resampleBuffer(planarFloat(16000, channels));
    ASSERT_EQ(out.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        float sum = 0;
        for (std::size_t c = 0; c < 6; ++c) sum += channels[c][i];
        // Written as a sum times the reciprocal, with a comparison that tolerates a few units in
        // the last place.
        EXPECT_FLOAT_EQ(out[i], sum * (1.0f / 6.0f)) << i;
    }
}

TEST(AudioConverter, MoreThanTwoChannelsAreLinearlyResampled) {
    // Six channels whose average is the ramp 0, 1, 2, ...: interpolation is then exact.
    const std::size_t frames = 10;
    std::vector<std::vector<float>> channels(6, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i) {
        // Three channels lie one above the ramp and three one below, so the offsets cancel in the
        // average. A mix that left out a channel would miss the ramp.
        for (std::size_t c = 0; c < 6; ++c) channels[c][i] = static_cast<float>(i) + (c % 2 == 0 ? 1.0f : -1.0f);
    }
    const auto down = AudioConverter(16000.0).resampleBuffer(planarFloat(48000, channels));
    EXPECT_EQ(down, (std::vector<float>{0.0f, 3.0f, 6.0f}));  // floor(10 / 3) samples at 0, 3, 6

    // Upsampling by 3: positions i / 3; the tail past the last frame copies it.
    const auto up = AudioConverter(48000.0).resampleBuffer(planarFloat(16000, channels));
    ASSERT_EQ(up.size(), 30u);
    // The 10 frames become 30 samples. Sample 26 lies at 8.667, between the last two frames;
    // sample 27 is exactly frame 9, and samples 28 and 29 lie past it and repeat its value.
    for (std::size_t i = 0; i < 27; ++i) {
        EXPECT_NEAR(up[i], static_cast<float>(i) / 3.0f, 1e-5) << i;
    }
    EXPECT_FLOAT_EQ(up[27], 9.0f);
    EXPECT_FLOAT_EQ(up[28], 9.0f);
    EXPECT_FLOAT_EQ(up[29], 9.0f);
}

// With more than two channels the mix needs float samples. Six int16 channels are refused with an
// error instead of giving an empty or silent result.
TEST(AudioConverter, MoreThanTwoIntegerChannelsCannotBeMixed) {
    AudioConverter converter;
    AudioPCMBuffer buffer(AudioFormat{48000, 6, CommonFormat::int16, false}, 16);
    buffer.setFrameLength(16);
    EXPECT_EQ(converterErrorOf([&] { converter.resampleBuffer(buffer); }),
              AudioConverterError::Code::failedToCreateBuffer);
}

TEST(AudioConverter, ExtractFloatSamplesNeedsFloatFrames) {
    AudioPCMBuffer ints(AudioFormat{16000, 1, CommonFormat::int16, false}, 4);
    ints.setFrameLength(4);
    // Integer samples are not converted here; the result is simply empty.
    EXPECT_TRUE(AudioConverter::extractFloatSamples(ints).empty());
    AudioPCMBuffer empty(AudioFormat::monoFloat(16000), 4);
    // The capacity is 4, but no frame length was set, so there is nothing to extract.
    EXPECT_TRUE(AudioConverter::extractFloatSamples(empty).empty());
    const auto stereo = planarFloat(8000, {{0.1f, 0.2f}, {0.3f, 0.4f}});
    // Only the first channel is returned: stereo is not mixed at this step.
    EXPECT_EQ(AudioConverter::extractFloatSamples(stereo), (std::vector<float>{0.1f, 0.2f}));
}

// The two calls take different paths and word their summaries differently: the plain resample
// gives counts and ratio, while the six-channel path gives channels and rates.
TEST(AudioConverter, DebugLogsTheConversionSummary) {
    CapturedLog log;
    AudioConverter converter(std::nullopt, Quality::balanced, true);
    converter.resample(std::vector<float>(48000, 0.0f), 48000);
    const std::vector<std::vector<float>> six(6, std::vector<float>(30, 0.0f));
    converter.resampleBuffer(planarFloat(48000, six));
    const auto lines = log.lines();
    // One line for each call, although 48000 samples could be handled in several blocks.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "DEBUG AudioConverter: Audio resample: 48000 samples → 16000 samples, ratio: "
                        "0.3333333333333333");
    EXPECT_EQ(lines[1], "DEBUG AudioConverter: Manual resampling: 6 channels → mono, 48000.0Hz → 16000.0Hz");

    // Takes over as sink from log. The lines of log were copied out above, so the switch loses
    // nothing.
    CapturedLog quiet;
    AudioConverter silent;
    silent.resample(std::vector<float>(480, 0.0f), 48000);
    EXPECT_TRUE(quiet.lines().empty());
}

TEST(AudioConverter, FileConversionLengthAndFormat) {
    tvtest::ScratchDir dir;
    const auto path = dir / "tone.wav";
    writeMonoWav(path, 48000, sine(440, 48000, 96000));
    AudioConverter converter;
    const auto out = converter.resampleAudioFile(path);
    // 96000 frames at 48 kHz are two seconds: 32000 samples at the target rate and 880 cycles.
    EXPECT_NEAR(static_cast<double>(out.size()), 32000.0, 1.0);
    EXPECT_NEAR(static_cast<double>(risingZeroCrossings(out)), 880.0, 1.0);

    const auto mp3 = converter.resampleAudioFile(tvtest::fixturePath("audio/sine440_22k_mono.mp3"));
    // The compressed file goes through the same call as the WAV, with a slightly wider tolerance
    // for length and pitch.
    EXPECT_NEAR(static_cast<double>(mp3.size()), 16000.0, 2.0);
    EXPECT_NEAR(static_cast<double>(risingZeroCrossings(mp3)), 440.0, 2.0);
}

TEST(AudioConverter, TargetFormatFileIsReadDirectlyInOneSecondBlocks) {
    tvtest::ScratchDir dir;
    const auto path = dir / "direct.wav";
    const auto tone = sine(440, 16000, 40000);
    // Stored as float32 because 16-bit storage would round the tone and spoil the exact comparison
    // below.
    platform::audio::WAVWriter writer(path, 16000, 1, platform::audio::WAVSampleFormat::float32);
    writer.write(tone.data(), tone.size());
    writer.close();

    AudioFile file(path);
    std::vector<std::size_t> blocks;
    std::vector<float> out;
    AudioConverter().streamAudioFile(file, [&](const float* samples, std::size_t count) {
        // Samples are copied out during the call, so the test does not rely on the pointer
        // afterwards. The counts are kept to show the block size: 40000 frames arrive as two full
        // seconds and a rest of 8000.
        blocks.push_back(count);
        out.insert(out.end(), samples, samples + count);
    });
    EXPECT_EQ(blocks, (std::vector<std::size_t>{16000, 16000, 8000}));
    EXPECT_EQ(out, tone);  // bit-exact: no converter in the path
}

// A cut near the end is accepted: what was read is converted, and one warning takes the place of
// the error.
TEST(AudioConverter, ReadFailureInTheLastBlockEndsTheFile) {
    for (const std::uint32_t rate : {16000u, 48000u}) {  // direct path and converter path
        tvtest::ScratchDir dir;
        CapturedLog log;
        // Declared 2.5 s, present 2.0 s: the missing part fits in one block.
        const auto path = truncatedWav(dir, rate, rate * 5 / 2, rate * 2);
        const auto out = AudioConverter().resampleAudioFile(path);
        // Both rates have two seconds in the file, so both give 32000 samples at 16 kHz.
        EXPECT_NEAR(static_cast<double>(out.size()), 32000.0, 1.0) << rate;
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << rate;
        // The count is in frames of the source file: 8000 missing at 16 kHz and 24000 at 48 kHz.
        EXPECT_EQ(lines[0], "WARN AudioConverter: Read failed " + std::to_string(rate / 2) +
                                " frames before the estimated end; treating it as end of file");
    }
}

// The lenient end of file needs both an earlier successful read and a gap of at most one block.
// Each case breaks one of these, so the error reaches the caller.
TEST(AudioConverter, ReadFailureElsewhereIsReported) {
    struct Case {
        const char* name;
        std::size_t declared;
        std::size_t present;
    };
    const Case cases[] = {
        {"first block", 8000, 0},              // nothing read before the failure
        {"far from the end", 100000, 20000},   // 80000 frames missing > one block
    };
    for (const auto& c : cases) {
        tvtest::ScratchDir dir;
        const auto path = truncatedWav(dir, 16000, c.declared, c.present);
        try {
            AudioConverter().resampleAudioFile(path);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const AudioError& error) {
            EXPECT_EQ(error.code(), AudioError::Code::truncatedFile) << c.name;
            // The message must name the file, so that a failure can be traced to it.
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
        }
    }
}

TEST(AudioConverter, MissingFileReportsThePlatformError) {
    tvtest::ScratchDir dir;
    try {
        AudioConverter().resampleAudioFile(dir / "absent.m4a");
        FAIL() << "no error";
    } catch (const AudioError& error) {
        // The error of the file layer arrives unchanged and is not wrapped in AudioConverterError.
        EXPECT_EQ(error.code(), AudioError::Code::fileNotFound);
    }
}

TEST(AudioConverter, SinkErrorStopsTheStream) {
    // A type of its own, so that the test can tell the sink's exception from any error of the
    // converter.
    struct SinkFull : std::runtime_error {
        SinkFull() : std::runtime_error("sink is full") {}
    };
    tvtest::ScratchDir dir;
    // 16000 matches the target and is read directly, while 44100 goes through the converter. The
    // exception has to pass through both.
    for (const std::uint32_t rate : {16000u, 44100u}) {
        const auto path = dir / ("long" + std::to_string(rate) + ".wav");
        // Five seconds, so that plenty of the file is left after the second block.
        writeMonoWav(path, rate, sine(440, rate, rate * 5));
        AudioFile file(path);
        int calls = 0;
        EXPECT_THROW(AudioConverter().streamAudioFile(file,
                                                      [&](const float*, std::size_t) {
                                                          if (++calls == 2) throw SinkFull();
                                                      }),
                     SinkFull);
        // The sink is not called again once it has thrown.
        EXPECT_EQ(calls, 2) << rate;
        // A position short of the end shows that reading stopped as well, instead of running
        // through the rest of the file.
        EXPECT_LT(file.framePosition(), file.length()) << rate;
    }
}

TEST(AudioConverter, StreamToHandleWritesRawFloatsAndCounts) {
    tvtest::ScratchDir dir;
    const auto source = dir / "tone.wav";
    writeMonoWav(source, 44100, sine(440, 44100, 100000));
    // The in-memory conversion of the same file serves as reference for the bytes written to the
    // descriptor.
    const auto expected = AudioConverter().resampleAudioFile(source);

    const auto rawPath = dir / "out.raw";
    const int fd = ::open(rawPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::int64_t counter = 5;  // the caller's running count keeps growing
    AudioFile file(source);
    // The descriptor stays open after the call; closing it remains the caller's job.
    AudioConverter().streamAudioFileToHandle(file, fd, counter);
    ::close(fd);
    EXPECT_EQ(counter, 5 + static_cast<std::int64_t>(expected.size()));
    std::vector<float> written(expected.size());
    std::ifstream in(rawPath, std::ios::binary);
    in.read(reinterpret_cast<char*>(written.data()), static_cast<std::streamsize>(written.size() * sizeof(float)));
    // The read above takes only the expected number of floats and would not notice extra bytes, so
    // the size is checked too.
    EXPECT_EQ(std::filesystem::file_size(rawPath), expected.size() * sizeof(float));
    EXPECT_EQ(written, expected);

    // Writing to a read-only descriptor fails at the first block.
    const int readOnly = ::open(rawPath.c_str(), O_RDONLY);
    ASSERT_GE(readOnly, 0);
    AudioFile again(source);
    std::int64_t unused = 0;
    EXPECT_THROW(AudioConverter().streamAudioFileToHandle(again, readOnly, unused), std::system_error);
    // The count grows only for samples that were written, so it stays at zero here.
    EXPECT_EQ(unused, 0);
    ::close(readOnly);
}

// Threads share one converter and alternate between a mono 48 kHz and a stereo 22.05 kHz buffer,
// so the cached converter has to serve changing formats under contention. State shared between two
// running calls would show as a wrong result.
TEST(AudioConverter, ConcurrentBufferConversionsStayIndependent) {
    AudioConverter converter;
    const auto a = planarFloat(48000, {sine(440, 48000, 4800)});
    const auto b = planarFloat(22050, {sine(700, 22050, 2205), sine(700, 22050, 2205)});
    // Taken from separate objects, so the shared converter starts without a cached state.
    const auto expectedA = AudioConverter().resampleBuffer(a);
    const auto expectedB = AudioConverter().resampleBuffer(b);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                // In the same round, threads 0 and 2 use one buffer while 1 and 3 use the other.
                const bool useA = (t + i) % 2 == 0;
                if (converter.resampleBuffer(useA ? a : b) != (useA ? expectedA : expectedB)) ++mismatches;
            }
        });
    }
    // The threads refer to locals of this test, so they must finish before the count is read and
    // the locals go.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace ombrisonic
