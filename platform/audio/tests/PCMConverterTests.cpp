/*
 * Tests PCMConverter as a pull pipeline: convert asks an InputBlock callback for audio, mixes it
 * down, resamples it and fills the caller's output buffer. BlockSource supplies a signal in fixed
 * blocks and convertAll repeats convert until endOfStream, so most tests compare one collected
 * vector with a computed tone. The converter keeps state between calls, including input it has not
 * used yet and the end of the stream, until reset clears it. Output size, input gaps and block
 * size must therefore not alter the samples.
 */
#include "AudioTestSignals.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/audio/PCMConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace platform::audio {
namespace {

// Planar float input serving `channels` in blocks of `block` frames, then end of stream.
class BlockSource {
public:
    // The buffer's channel count is read from the member channels_, not from the parameter, which
    // has been moved from by then. This works because channels_ is declared before buffer_.
    BlockSource(double rate, std::vector<std::vector<float>> channels, std::uint32_t block)
        : channels_(std::move(channels)),
          buffer_(AudioFormat{rate, static_cast<std::uint32_t>(channels_.size()), CommonFormat::float32, false},
                  block) {}

    const AudioFormat& format() const { return buffer_.format(); }

    InputBlock block() {
        // The callback captures `this`, so the BlockSource must outlive it. It ignores the
        // requested frame count and reuses one buffer, so a returned block is overwritten by the
        // next call.
        return [this](std::uint32_t, InputStatus& status) -> const AudioPCMBuffer* {
            // The first channel sets the length for all; the others must be at least as long, or
            // the copy below would read past their end.
            const std::size_t total = channels_[0].size();
            if (next_ >= total) {
                status = InputStatus::endOfStream;
                return nullptr;
            }
            // The last block may be short: 9600 frames in blocks of 1024 give nine full blocks and
            // one of 384.
            const auto take = static_cast<std::uint32_t>(std::min<std::size_t>(buffer_.frameCapacity(), total - next_));
            for (std::size_t c = 0; c < channels_.size(); ++c) {
                std::copy_n(channels_[c].begin() + static_cast<std::ptrdiff_t>(next_), take,
                            buffer_.floatChannelData()[c]);
            }
            buffer_.setFrameLength(take);
            next_ += take;
            status = InputStatus::haveData;
            return &buffer_;
        };
    }

private:
    std::vector<std::vector<float>> channels_;
    AudioPCMBuffer buffer_;
    // Frames served so far. It lives in the object, so a second callback from block() continues
    // the stream instead of restarting it.
    std::size_t next_ = 0;
};

// Pulls everything into one vector through an output buffer of `capacity` frames.
std::vector<float> convertAll(PCMConverter& converter, const InputBlock& input, std::uint32_t capacity) {
    AudioPCMBuffer output(converter.outputFormat(), capacity);
    std::vector<float> out;
    ConvertStatus status = ConvertStatus::haveData;
    while (status != ConvertStatus::endOfStream) {
        status = converter.convert(output, input);
        // Reads channel 0 as float, so this helper suits mono float output.
        const float* data = output.floatChannelData()[0];
        // Appended before the status is tested again, because the call that reports endOfStream
        // may still carry the final samples.
        out.insert(out.end(), data, data + output.frameLength());
    }
    return out;
}

std::string qualityName(ResamplerQuality quality) {
    switch (quality) {
        case ResamplerQuality::fast: return "fast";
        case ResamplerQuality::balanced: return "balanced";
        case ResamplerQuality::best: return "best";
    }
    return "unknown";
}

class ResampleQuality : public ::testing::TestWithParam<ResamplerQuality> {};

TEST_P(ResampleQuality, StereoFortyEightToSixteenKeepsLengthAndPitch) {
    const std::size_t frames = 48000;
    const auto tone = audiotest::sine(440, 48000, frames);
    // Both channels carry the same tone, so their average is that tone at unchanged level.
    BlockSource source(48000, {tone, tone}, 4096);
    PCMConverter converter(source.format(), AudioFormat::monoFloat(16000), GetParam());
    // A block of 4096 input frames gives about 1365 output frames, more than the 1000 that fit, so
    // the converter has to carry the rest into the next call.
    const auto out = convertAll(converter, source.block(), 1000);
    // Every input frame accounted for: the tail is drained, nothing is padded.
    EXPECT_NEAR(static_cast<double>(out.size()), frames / 3.0, 1.0);
    EXPECT_NEAR(static_cast<double>(audiotest::risingZeroCrossings(out)), 440.0, 1.0);
    // A half-scale sine has power (0.5 / 2)^2 = 0.0625 here, so lost level shows as well as wrong
    // pitch.
    EXPECT_NEAR(audiotest::tonePower(out, 440, 16000), 0.0625, 0.003);
    // Away from the start-up transient the output is the tone itself.
    const auto reference = audiotest::sine(440, 16000, out.size());
    // Skips 200 frames at either end. Steps of 97 frames cover about 2.7 cycles of the tone, so
    // the checks land on different phases. Writing `i + 200 < size` avoids unsigned wrap-around
    // for a short output.
    for (std::size_t i = 200; i + 200 < out.size(); i += 97) {
        ASSERT_NEAR(out[i], reference[i], 0.02) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ResampleQuality,
                         ::testing::Values(ResamplerQuality::fast, ResamplerQuality::balanced, ResamplerQuality::best),
                         [](const auto& param) { return qualityName(param.param); });

// Ten minutes of 48 kHz audio in one-second blocks into 16,384-frame outputs:
// each block gives more output than the room left, so the converter must hold
// the rest of the block back instead of leaving it all to the resampler.
TEST_P(ResampleQuality, TenMinutesInLargeBlocksIntoSmallerOutputs) {
    constexpr std::uint32_t kBlock = 48000;
    // 28.8 million input frames, from which 9.6 million output frames are expected.
    constexpr std::size_t kFrames = std::size_t{kBlock} * 600;
    for (const std::uint32_t channels : {1u, 2u}) {
        SCOPED_TRACE(channels);
        // One block is refilled on each request. Holding ten minutes of stereo float in memory
        // would take about 230 MB.
        AudioPCMBuffer block(AudioFormat{48000, channels, CommonFormat::float32, false}, kBlock);
        std::size_t next = 0;
        const InputBlock read = [&](std::uint32_t, InputStatus& status) -> const AudioPCMBuffer* {
            if (next >= kFrames) {
                status = InputStatus::endOfStream;
                return nullptr;
            }
            for (std::uint32_t i = 0; i < kBlock; ++i) {
                // 440 Hz completes whole cycles in a second, so wrapping the index at 48000 leaves
                // no jump in phase and keeps the sine's argument small and precise.
                const auto value = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 *
                                                                     static_cast<double>((next + i) % 48000) / 48000.0));
                for (std::uint32_t c = 0; c < channels; ++c) block.floatChannelData()[c][i] = value;
            }
            block.setFrameLength(kBlock);
            next += kBlock;
            status = InputStatus::haveData;
            return &block;
        };
        PCMConverter converter(block.format(), AudioFormat::monoFloat(16000), GetParam());
        AudioPCMBuffer output(converter.outputFormat(), 16384);
        std::size_t produced = 0;
        float lastPeak = 0;
        for (ConvertStatus status = ConvertStatus::haveData; status != ConvertStatus::endOfStream;) {
            status = converter.convert(output, read);
            produced += output.frameLength();
            if (output.frameLength() > 1000) {
                const float* data = output.floatChannelData()[0];
                // Drops 500 frames from each end to stay clear of start-up and drain effects; the
                // check for more than 1000 frames keeps the range from being empty. Each large
                // output replaces the value, so the last one is what gets tested.
                lastPeak = *std::max_element(data + 500, data + output.frameLength() - 500);
            }
        }
        EXPECT_NEAR(static_cast<double>(produced), kFrames / 3.0, 2.0);
        EXPECT_NEAR(lastPeak, 0.5, 0.02);  // still the tone at the end
    }
}

TEST(PCMConverter, BestQualityRemovesWhatCannotBeRepresented) {
    // 7 kHz passes below the 8 kHz Nyquist limit; 10 kHz must not fold to 6 kHz.
    const auto pass = audiotest::sine(7000, 48000, 48000, 0.4f);
    const auto alias = audiotest::sine(10000, 48000, 48000, 0.4f);
    std::vector<float> mix(pass.size());
    // Two tones of 0.4 sum to at most 0.8, which stays below full scale, so clipping cannot add
    // frequencies of its own.
    std::transform(pass.begin(), pass.end(), alias.begin(), mix.begin(), std::plus<>());
    BlockSource source(48000, {mix}, 4800);
    PCMConverter converter(source.format(), AudioFormat::monoFloat(16000), ResamplerQuality::best);
    const auto out = convertAll(converter, source.block(), 4096);
    // (0.4 / 2)^2 = 0.04, so the 7 kHz tone keeps its level. The folded tone must lie at least 30
    // dB below that.
    EXPECT_NEAR(audiotest::tonePower(out, 7000, 16000), 0.04, 0.01);
    EXPECT_LT(audiotest::tonePower(out, 6000, 16000), 0.04 / 1000);
}

TEST(PCMConverter, DownMixIsTheEqualWeightAverage) {
    struct Case {
        std::vector<float> levels;
        double outRate;
    };
    // Constant channels make the right answer a single number: 0.4 for the stereo pair, 0.35 for
    // the six levels and 0.1 for the last case, where two channels cancel.
    const Case cases[] = {
        {{0.6f, 0.2f}, 48000},                          // stereo, format change only
        {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 48000},  // 5.1 layout: no centre or LFE weighting
        {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 16000},  // and with resampling
        {{0.9f, -0.9f, 0.3f}, 16000},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<float>> channels;
        double mean = 0;
        for (float level : c.levels) {
            channels.emplace_back(9600, level);
            mean += level / c.levels.size();
        }
        BlockSource source(48000, channels, 1024);
        PCMConverter converter(source.format(), AudioFormat::monoFloat(c.outRate));
        const auto out = convertAll(converter, source.block(), 512);
        ASSERT_NEAR(static_cast<double>(out.size()), 9600 * c.outRate / 48000, 1.0);
        // Steady state (the resampler's edges ring on a step).
        for (std::size_t i = out.size() / 4; i < out.size() * 3 / 4; ++i) {
            // Just the middle half is compared. At 16 kHz that is frames 800 to 2399 of about
            // 3200.
            ASSERT_NEAR(out[i], mean, 1e-3) << c.levels.size() << " channels, frame " << i;
        }
    }
}

TEST(PCMConverter, ConvertsInterleavedIntegerInput) {
    // Input and output share one rate, so exactly 100 frames are expected, with no resampler edges
    // to allow for.
    AudioPCMBuffer input(AudioFormat{16000, 2, CommonFormat::int16, true}, 100);
    for (std::uint32_t i = 0; i < 100; ++i) {
        input.int16ChannelData()[0][i * 2] = 16384;   // 0.5
        input.int16ChannelData()[1][i * 2] = -8192;   // -0.25
    }
    input.setFrameLength(100);
    bool served = false;
    PCMConverter converter(input.format(), AudioFormat::monoFloat(16000));
    const auto out = convertAll(converter,
                                [&](std::uint32_t, InputStatus& status) -> const AudioPCMBuffer* {
                                    // Status and block are both chosen from `served` before it is
                                    // set, so the first call delivers the buffer and later calls
                                    // report the end.
                                    status = served ? InputStatus::endOfStream : InputStatus::haveData;
                                    const AudioPCMBuffer* block = served ? nullptr : &input;
                                    served = true;
                                    return block;
                                },
                                64);
    ASSERT_EQ(out.size(), 100u);
    for (float x : out) {
        // (0.5 - 0.25) / 2 = 0.125. This is tight enough to require a scale of 32768; dividing by
        // 32767 would miss it.
        ASSERT_FLOAT_EQ(x, 0.125f);
    }
}

TEST(PCMConverter, OutputBlockSizeDoesNotChangeTheResult) {
    const auto tone = audiotest::sine(300, 44100, 30000);
    std::vector<std::vector<float>> results;
    // From one frame per call up to room for more than the whole result, which is about 10884
    // frames.
    for (const std::uint32_t capacity : {1u, 37u, 4096u, 40000u}) {
        // A source is used up by one run, so each capacity gets a new source and a new converter.
        BlockSource source(44100, {tone}, 1000);
        PCMConverter converter(source.format(), AudioFormat::monoFloat(16000));
        results.push_back(convertAll(converter, source.block(), capacity));
    }
    for (std::size_t r = 1; r < results.size(); ++r) {
        ASSERT_EQ(results[r].size(), results[0].size()) << r;
        for (std::size_t i = 0; i < results[0].size(); ++i) {
            ASSERT_NEAR(results[r][i], results[0][i], 1e-6) << r << " @" << i;
        }
    }
}

TEST(PCMConverter, RunsDryWhenInputHasNothingYet) {
    const auto tone = audiotest::sine(440, 48000, 9600);
    BlockSource reference(48000, {tone}, 960);
    PCMConverter oneShot(reference.format(), AudioFormat::monoFloat(16000));
    // The reference comes from the same signal without gaps.
    const auto expected = convertAll(oneShot, reference.block(), 4096);

    BlockSource source(48000, {tone}, 960);
    const InputBlock feed = source.block();
    int calls = 0;
    const InputBlock stuttering = [&](std::uint32_t frames, InputStatus& status) -> const AudioPCMBuffer* {
        // Every second request is answered with noDataNow. The real source is not touched then, so
        // no samples are skipped.
        if (++calls % 2 == 0) {
            status = InputStatus::noDataNow;
            return nullptr;
        }
        return feed(frames, status);
    };
    PCMConverter converter(source.format(), AudioFormat::monoFloat(16000));
    AudioPCMBuffer output(converter.outputFormat(), 4096);
    std::vector<float> out;
    int dry = 0;
    for (ConvertStatus status = ConvertStatus::haveData; status != ConvertStatus::endOfStream;) {
        status = converter.convert(output, stuttering);
        dry += status == ConvertStatus::inputRanDry;
        // Output is collected after a dry call too, since the converter may have produced part of
        // a buffer before the input gave out.
        out.insert(out.end(), output.floatChannelData()[0], output.floatChannelData()[0] + output.frameLength());
    }
    // Without at least one dry call, the comparison below would merely match two ordinary runs.
    EXPECT_GT(dry, 0);
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_NEAR(out[i], expected[i], 1e-6) << i;
    }
}

TEST(PCMConverter, EndOfStreamHoldsUntilReset) {
    const auto first = audiotest::sine(440, 48000, 4800);
    // Another pitch and length than the first stream, so anything left over from it would show in
    // the samples or the count.
    const auto second = audiotest::sine(1000, 48000, 6000);
    BlockSource a(48000, {first}, 4800);
    PCMConverter converter(a.format(), AudioFormat::monoFloat(16000));
    // Run for its effect on the converter, which is now at the end of its stream; the samples are
    // dropped.
    convertAll(converter, a.block(), 8192);

    // Without reset: no more output, whatever the input offers.
    BlockSource b(48000, {second}, 4800);
    AudioPCMBuffer output(converter.outputFormat(), 8192);
    EXPECT_EQ(converter.convert(output, b.block()), ConvertStatus::endOfStream);
    EXPECT_EQ(output.frameLength(), 0u);

    // After reset: exactly what a fresh converter gives, no state from the first stream.
    converter.reset();
    // A new source rather than `b`, so the stream begins at frame 0 whether or not the call above
    // took anything from `b`.
    BlockSource again(48000, {second}, 4800);
    const auto afterReset = convertAll(converter, again.block(), 8192);
    BlockSource fresh(48000, {second}, 4800);
    PCMConverter freshConverter(fresh.format(), AudioFormat::monoFloat(16000));
    const auto expected = convertAll(freshConverter, fresh.block(), 8192);
    ASSERT_EQ(afterReset.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_FLOAT_EQ(afterReset[i], expected[i]) << i;
    }
}

TEST(PCMConverter, DrainDeliversTheLastInputSamples) {
    // A tone that only sounds in the last 10 ms must come out at the end.
    std::vector<float> signal(48000, 0.0f);
    const auto burst = audiotest::sine(440, 48000, 480);
    // 480 frames are 10 ms at 48 kHz. They sit at the very end, where they are lost if the
    // resampler's held-back samples are not flushed.
    std::copy(burst.begin(), burst.end(), signal.end() - 480);
    BlockSource source(48000, {signal}, 48000);
    PCMConverter converter(source.format(), AudioFormat::monoFloat(16000), ResamplerQuality::best);
    const auto out = convertAll(converter, source.block(), 16000);
    ASSERT_NEAR(static_cast<double>(out.size()), 16000.0, 1.0);
    float tailPeak = 0;
    // 160 frames are the same 10 ms at 16 kHz.
    for (std::size_t i = out.size() - 160; i < out.size(); ++i) {
        tailPeak = std::max(tailPeak, std::fabs(out[i]));
    }
    // The burst peaks at 0.5, so most of its level must survive, not just a faint trace.
    EXPECT_GT(tailPeak, 0.4f);
}

TEST(PCMConverter, RejectsWhatItCannotDo) {
    // Reduces an action to the code it throws, so that each rejection fits in one comparison.
    const auto error = [](auto&& action) {
        try {
            action();
        } catch (const AudioError& e) {
            return e.code();
        }
        return AudioError::Code::readFailed;  // a code none of these give
    };
    // A rate that is not a whole number is refused, as is the zero rate below. Both fail in the
    // constructor, before audio is involved.
    EXPECT_EQ(error([] { PCMConverter(AudioFormat::monoFloat(44100.5), AudioFormat::monoFloat(16000)); }),
              AudioError::Code::unsupportedFormat);
    EXPECT_EQ(error([] { PCMConverter(AudioFormat::monoFloat(0), AudioFormat::monoFloat(16000)); }),
              AudioError::Code::unsupportedFormat);

    PCMConverter converter(AudioFormat::monoFloat(48000), AudioFormat::monoFloat(16000));
    // Has the input's rate instead of the output's, so convert must refuse to fill it.
    AudioPCMBuffer wrongOutput(AudioFormat::monoFloat(48000), 16);
    BlockSource source(48000, {std::vector<float>(10)}, 10);
    EXPECT_EQ(error([&] { converter.convert(wrongOutput, source.block()); }), AudioError::Code::invalidArgument);

    AudioPCMBuffer output(AudioFormat::monoFloat(16000), 16);
    // The converter was built for mono. Blocks come from a callback, so this mismatch can first be
    // seen while convert runs, not at construction.
    AudioPCMBuffer stereo(AudioFormat{48000, 2, CommonFormat::float32, false}, 10);
    stereo.setFrameLength(10);
    const InputBlock wrongInput = [&](std::uint32_t, InputStatus& status) -> const AudioPCMBuffer* {
        status = InputStatus::haveData;
        return &stereo;
    };
    EXPECT_EQ(error([&] { converter.convert(output, wrongInput); }), AudioError::Code::invalidArgument);
}

TEST(PCMConverter, CallbackExceptionsReachTheCaller) {
    PCMConverter converter(AudioFormat::monoFloat(48000), AudioFormat::monoFloat(16000));
    AudioPCMBuffer output(converter.outputFormat(), 64);
    // The callback's own exception must pass through convert to the caller instead of being
    // swallowed or turned into a status.
    const InputBlock failing = [](std::uint32_t, InputStatus&) -> const AudioPCMBuffer* {
        throw std::runtime_error("source gone");
    };
    EXPECT_THROW(converter.convert(output, failing), std::runtime_error);
}

}  // namespace
}  // namespace platform::audio
