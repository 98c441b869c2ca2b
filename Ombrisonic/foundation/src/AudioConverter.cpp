/*
 * Turns sample arrays, PCM buffers and audio files into one channel of float samples, by default
 * at 16 kHz. Most paths run a pull loop: each converter pass fills an output block, calling a
 * lambda for input as needed, until it reports the end of the stream. Each block is then appended
 * to a vector or handed to a sink. Arrays and buffers borrow a converter from a one-slot cache
 * behind a mutex, while file streaming makes its own. Buffers of more than two channels skip the
 * platform converter and are averaged and interpolated here.
 */
#include "ombrisonic/foundation/AudioConverter.h"

#include "ombrisonic/foundation/AudioConverterError.h"
#include "ombrisonic/foundation/TextFormatting.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/AudioFile.h"
#include "platform/audio/AudioPCMBuffer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace ombrisonic {

using platform::audio::AudioError;
using platform::audio::AudioFile;
using platform::audio::AudioFormat;
using platform::audio::AudioPCMBuffer;
using platform::audio::CommonFormat;
using platform::audio::ConvertStatus;
using platform::audio::InputStatus;
using platform::audio::PCMConverter;

namespace {

// Spare output frames added to the size estimates, which are rounded from a ratio and need not
// match what a pass delivers. It is also the smallest output capacity convertBuffer uses, whatever
// blockCapacity says.
constexpr std::uint32_t kSlack = 4096;
// Input frames per block of a sample-array resample.
constexpr std::size_t kResampleBlock = 65536;
// Reservations from a file's declared length stop here; longer results grow as they come.
constexpr double kMaxReservedSamples = 16.0 * 1024 * 1024;

// Runs in the constructor's initialiser list, so a bad format throws before the object exists.
// Later code can therefore divide by the target rate without checking it again.
AudioFormat validTarget(const AudioFormat& format) {
    if (!format.isValid()) {
        throw std::invalid_argument(fmt::format("AudioConverter needs a positive, finite target sample rate and at "
                                                "least one channel (got {} Hz, {} channels)",
                                                format.sampleRate, format.channelCount));
    }
    return format;
}

// Buffers the platform cannot make (zero or absurd sizes) are our error.
AudioPCMBuffer makeBuffer(const AudioFormat& format, double frames) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well. The upper bound keeps the cast to 32 bits in range; the cast drops fractions, so size
    // estimates are rounded up beforehand.
    if (!(frames >= 0.0 && frames <= 0x7FFFFFFF)) {
        throw AudioConverterError::failedToCreateBuffer();
    }
    try {
        return AudioPCMBuffer(format, static_cast<std::uint32_t>(frames));
    } catch (const AudioError&) {
        throw AudioConverterError::failedToCreateBuffer();
    }
}

std::unique_ptr<PCMConverter> makeConverter(const AudioFormat& input, const AudioFormat& output,
                                            AudioConverter::ResamplerQuality quality) {
    try {
        return std::make_unique<PCMConverter>(input, output, quality);
    } catch (const AudioError&) {
        throw AudioConverterError::failedToCreateConverter();
    }
}

// One pass of the converter; library failures become conversionFailed.
ConvertStatus convertOnce(PCMConverter& converter, AudioPCMBuffer& output, const platform::audio::InputBlock& input) {
    try {
        return converter.convert(output, input);
    } catch (const AudioError& error) {
        // Only these two codes describe the conversion itself. The input callback runs inside
        // convert, so errors from reading a file surface here too and must keep their own type for
        // the caller.
        if (error.code() == AudioError::Code::conversionFailed || error.code() == AudioError::Code::invalidArgument) {
            throw AudioConverterError::conversionFailed(std::string(error.what()));
        }
        throw;  // a file error raised by the input callback
    }
}

// Channel 0 of the first frameLength frames as floats, whatever the sample type.
void appendChannel0(const AudioPCMBuffer& buffer, std::vector<float>& out) {
    const std::size_t frames = buffer.frameLength();
    const std::size_t stride = buffer.stride();
    const std::size_t base = out.size();
    out.resize(base + frames);
    // Taken after the resize, which may move the storage. Samples already in out stay in front, so
    // repeated calls join blocks end to end.
    float* dst = out.data() + base;
    switch (buffer.format().commonFormat) {
        case CommonFormat::float32: {
            const float* src = buffer.floatChannelData()[0];
            if (stride == 1) {
                std::copy_n(src, frames, dst);
            } else {
                // With a stride above 1 the channels are interleaved: for stereo the stride is 2
                // and channel 0 is src[0], src[2], src[4] and so on.
                for (std::size_t i = 0; i < frames; ++i) dst[i] = src[i * stride];
            }
            break;
        }
        case CommonFormat::int16:
            for (std::size_t i = 0; i < frames; ++i) {
                // Scales by the magnitude of the lowest value, so -32768 becomes -1.0, 16384
                // becomes 0.5 and 32767 ends just below 1.0.
                dst[i] = static_cast<float>(buffer.int16ChannelData()[0][i * stride]) / 32768.0f;
            }
            break;
        case CommonFormat::int32:
            for (std::size_t i = 0; i < frames; ++i) {
                // The division is done in double because a float cannot hold every 32-bit integer;
                // rounding then happens once, in the final cast.
                dst[i] = static_cast<float>(buffer.int32ChannelData()[0][i * stride] / 2147483648.0);
            }
            break;
        case CommonFormat::float64:
            for (std::size_t i = 0; i < frames; ++i) {
                dst[i] = static_cast<float>(buffer.float64ChannelData()[0][i * stride]);
            }
            break;
    }
}

}  // namespace

// Without a target format the result is mono float at 16000 Hz. The quality is fixed here for the
// object's life, which is why the cache lookup compares formats only.
AudioConverter::AudioConverter(std::optional<AudioFormat> targetFormat, ResamplerQuality resamplerQuality, bool debug)
    : targetFormat_(validTarget(targetFormat.value_or(AudioFormat::monoFloat(16000.0)))),
      resamplerQuality_(resamplerQuality),
      debug_(debug) {}

// Delegates, so a rate that is zero, negative or not finite is rejected by the same validation.
AudioConverter::AudioConverter(double targetSampleRate, ResamplerQuality resamplerQuality, bool debug)
    : AudioConverter(AudioFormat::monoFloat(targetSampleRate), resamplerQuality, debug) {}

AudioConverter::~AudioConverter() = default;

bool AudioConverter::isTargetFormat(const AudioFormat& format) const noexcept { return format == targetFormat_; }

// Copies channel 0 without changing the rate. A buffer with no float data or no frames gives an
// empty vector, not an error.
std::vector<float> AudioConverter::extractFloatSamples(const AudioPCMBuffer& buffer) {
    std::vector<float> out;
    if (buffer.floatChannelData() == nullptr || buffer.frameLength() == 0) {
        return out;
    }
    appendChannel0(buffer, out);
    return out;
}

std::vector<float> AudioConverter::resample(std::span<const float> samples, double sourceRate) const {
    if (samples.empty()) {
        return {};
    }
    const double targetRate = targetFormat_.sampleRate;
    // Exact comparison is intended: equal rates need no filter, so the samples are copied
    // unchanged and no converter is taken.
    if (sourceRate == targetRate) {
        return {samples.begin(), samples.end()};
    }
    const AudioFormat source = AudioFormat::monoFloat(sourceRate);
    const AudioFormat destination = AudioFormat::monoFloat(targetRate);
    // Only the source can fail here, since the target rate was validated at construction.
    if (!source.isValid()) {
        throw AudioConverterError::failedToCreateSourceFormat();
    }
    // Must be declared before putBack. Locals are destroyed in reverse order, so the guard moves
    // the converter out while this pointer still exists.
    std::unique_ptr<PCMConverter> converter = takeConverter(source, destination);
    // The converter goes back into the cache on every way out, success or failure.
    struct PutBack {
        const AudioConverter& owner;
        std::unique_ptr<PCMConverter>& converter;
        ~PutBack() { owner.putBackConverter(std::move(converter)); }
    } putBack{*this, converter};

    // Blocks of at most kResampleBlock frames: large enough to amortise each
    // call, small enough that the buffers stay in the cache and are not
    // allocated and cleared anew for every call's full length. The output
    // block holds several input blocks when downsampling, so the converter
    // keeps asking for whole blocks instead of the scraps a nearly full
    // output leaves room for (each scrap costs the filter a full call).
    const std::size_t block = std::min<std::size_t>(samples.size(), kResampleBlock);
    const double ratio = targetRate / sourceRate;
    // From 48000 to 16000 Hz a full block of 65536 frames gives ceil(21845.33) + 4096 = 25942
    // output frames.
    const double blockOutput = std::ceil(ratio * static_cast<double>(block)) + kSlack;
    const double wholeOutput = std::ceil(ratio * static_cast<double>(samples.size())) + kSlack;
    AudioPCMBuffer input = makeBuffer(source, static_cast<double>(block));
    // Takes the larger of one block's output and the whole output capped at 65536 frames. For
    // 480000 samples going from 48000 to 16000 Hz, the whole is 164096, the cap makes it 65536,
    // and that beats 25942.
    AudioPCMBuffer output =
        makeBuffer(destination, std::max(blockOutput, std::min(wholeOutput, static_cast<double>(kResampleBlock))));

    std::vector<float> result;
    result.reserve(static_cast<std::size_t>(
        std::min(std::ceil(static_cast<double>(samples.size()) * ratio) + kSlack, kMaxReservedSamples)));
    std::size_t next = 0;
    // Serves no more than the converter asks for.
    const platform::audio::InputBlock serve = [&](std::uint32_t wanted, InputStatus& status) -> const AudioPCMBuffer* {
        if (next >= samples.size()) {
            status = InputStatus::endOfStream;
            return nullptr;
        }
        // A request for 0 frames is treated as 1, so each call with samples left moves next
        // forward and the loop cannot stall.
        const std::size_t take =
            std::min({block, samples.size() - next, static_cast<std::size_t>(std::max<std::uint32_t>(1, wanted))});
        // The same input buffer is refilled on each call, so the converter must be done with the
        // previous block before it asks again.
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(next), take, input.floatChannelData()[0]);
        input.setFrameLength(static_cast<std::uint32_t>(take));
        next += take;
        status = InputStatus::haveData;
        return &input;
    };
    // The output is appended after the last pass too, because the pass that reports the end can
    // still carry the final samples.
    for (ConvertStatus status = ConvertStatus::haveData; status != ConvertStatus::endOfStream;) {
        status = convertOnce(*converter, output, serve);
        appendChannel0(output, result);
    }
    if (debug_) {
        logger_.debug(fmt::format("Audio resample: {} samples → {} samples, ratio: {}", samples.size(), result.size(),
                                  decimalText(static_cast<double>(result.size()) /
                                          static_cast<double>(std::max<std::size_t>(1, samples.size())))));
    }
    return result;
}

// A buffer already in the target format is only copied out; anything else goes through
// convertBuffer.
std::vector<float> AudioConverter::resampleBuffer(const AudioPCMBuffer& buffer) {
    if (isTargetFormat(buffer.format())) {
        return extractFloatSamples(buffer);
    }
    return convertBuffer(buffer, targetFormat_, kBlockCapacity);
}

// Converts a whole buffer to the given format and returns channel 0 of the result. The output
// block is limited by blockCapacity, but the result is not: the loop keeps emptying the block
// until the stream ends.
std::vector<float> AudioConverter::convertBuffer(const AudioPCMBuffer& buffer, const AudioFormat& format,
                                                 std::uint32_t blockCapacity) {
    if (buffer.format().channelCount > 2) {
        return downmixAndResample(buffer, format);
    }
    std::unique_ptr<PCMConverter> converter = takeConverter(buffer.format(), format);
    // The converter goes back into the cache on every way out, success or failure.
    struct PutBack {
        AudioConverter& owner;
        std::unique_ptr<PCMConverter>& converter;
        ~PutBack() { owner.putBackConverter(std::move(converter)); }
    } putBack{*this, converter};

    const double ratio = format.sampleRate / buffer.format().sampleRate;
    const std::uint32_t frames = buffer.frameLength();
    const double expected = std::ceil(static_cast<double>(frames) * ratio);
    // A long buffer goes in blocks of at most kResampleBlock frames, as in
    // resample: handed over whole, the converter would copy all of it and
    // the resampler would grow working buffers of its full length.
    const auto block = static_cast<std::uint32_t>(std::min<std::size_t>(frames, kResampleBlock));
    const double blockOutput = std::ceil(ratio * block) + kSlack;
    // Sized as in resample, then limited by blockCapacity and finally raised to at least kSlack.
    // For 4800 frames from 48000 to 16000 Hz this is 1600 + 4096 = 5696, unless blockCapacity is
    // lower.
    const double capacity = std::max<double>(
        kSlack, std::min<double>(blockCapacity,
                                 std::max(blockOutput, std::min<double>(expected + kSlack, kResampleBlock))));
    AudioPCMBuffer output = makeBuffer(format, capacity);

    std::vector<float> result;
    result.reserve(static_cast<std::size_t>(std::clamp(expected, 0.0, kMaxReservedSamples)));
    // A buffer that fits in one block is handed over directly, with no copy and no input buffer
    // made. An empty buffer also takes this path, being no longer than its block of 0 frames.
    const bool whole = frames <= block;
    std::optional<AudioPCMBuffer> input;
    if (!whole) input.emplace(makeBuffer(buffer.format(), block));
    const std::size_t bytesPerFrame = buffer.format().bytesPerFrame();
    std::uint32_t next = 0;
    bool handedOver = false;
    const platform::audio::InputBlock serve = [&](std::uint32_t wanted, InputStatus& status) -> const AudioPCMBuffer* {
        if (whole) {
            // The caller's buffer is served once; the second request gets the end of the stream.
            // Without the flag the same audio would be fed in forever.
            status = handedOver ? InputStatus::endOfStream : InputStatus::haveData;
            const AudioPCMBuffer* all = handedOver ? nullptr : &buffer;
            handedOver = true;
            return all;
        }
        if (next >= frames) {
            status = InputStatus::endOfStream;
            return nullptr;
        }
        const std::uint32_t take = std::min({block, frames - next, std::max<std::uint32_t>(1, wanted)});
        for (std::uint32_t b = 0; b < buffer.bufferCount(); ++b) {
            // Copies the same frame range from each underlying buffer, keeping the layout.
            // bytesPerFrame has to be the size of a frame within one such buffer for the offset to
            // land on frame next.
            std::memcpy(input->bufferData(b), buffer.bufferData(b) + std::size_t{next} * bytesPerFrame,
                        std::size_t{take} * bytesPerFrame);
        }
        input->setFrameLength(take);
        next += take;
        status = InputStatus::haveData;
        return &*input;
    };
    for (ConvertStatus status = ConvertStatus::haveData; status != ConvertStatus::endOfStream;) {
        status = convertOnce(*converter, output, serve);
        appendChannel0(output, result);
    }
    if (debug_) {
        logger_.debug(fmt::format("Audio conversion: {} samples → {} samples, ratio: {}", buffer.frameLength(),
                                  result.size(),
                                  decimalText(static_cast<double>(result.size()) /
                                          static_cast<double>(buffer.frameLength()))));
    }
    return result;
}

// Removes the cached converter, so two threads can never hold the same one. A second caller finds
// the slot empty and builds its own. A cached converter for other formats is dropped on return.
std::unique_ptr<PCMConverter> AudioConverter::takeConverter(const AudioFormat& input,
                                                            const AudioFormat& output) const {
    std::unique_ptr<PCMConverter> cached;
    {
        // The lock covers only the move, so a conversion never blocks other callers.
        std::lock_guard lock(cacheMutex_);
        cached = std::move(cachedConverter_);
    }
    if (cached && cached->inputFormat() == input && cached->outputFormat() == output) {
        // Clears what the previous stream left in the converter; otherwise its end state and
        // filter history would carry over into this one.
        cached->reset();
        return cached;
    }
    return makeConverter(input, output, resamplerQuality_);
}

// There is one slot, so the last converter returned wins and the one it replaces is destroyed.
void AudioConverter::putBackConverter(std::unique_ptr<PCMConverter> converter) const {
    std::lock_guard lock(cacheMutex_);
    cachedConverter_ = std::move(converter);
}

// Averages all channels into one and, if the rates differ, resamples by interpolating between
// neighbours. The result is mono whatever channel count format asks for.
std::vector<float> AudioConverter::downmixAndResample(const AudioPCMBuffer& buffer, const AudioFormat& format) const {
    const float* const* channels = buffer.floatChannelData();
    // This path reads float data only, so a buffer without it is rejected.
    if (channels == nullptr) {
        throw AudioConverterError::failedToCreateBuffer();
    }
    const std::uint32_t channelCount = buffer.format().channelCount;
    const std::size_t frames = buffer.frameLength();
    const std::size_t stride = buffer.stride();  // interleaved float data is read in place
    // Averaging keeps the mix within the range of its inputs: four channels of 0.4, 0.2, 0.2 and
    // 0.0 give 0.2.
    const float scale = 1.0f / static_cast<float>(channelCount);
    std::vector<float> mono(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (std::uint32_t c = 0; c < channelCount; ++c) {
            sum += channels[c][i * stride];
        }
        mono[i] = sum * scale;
    }
    const double sourceRate = buffer.format().sampleRate;
    const double targetRate = format.sampleRate;
    if (sourceRate == targetRate) {
        return mono;
    }
    // Linear interpolation without a low-pass filter.
    const double step = sourceRate / targetRate;
    // The division is cut to whole samples: 100 frames from 44100 to 16000 Hz have a step of
    // 2.75625 and give 36 samples.
    const auto count = static_cast<std::size_t>(static_cast<double>(frames) / step);
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double position = static_cast<double>(i) * step;
        // The whole part picks the left neighbour and the rest weighs the right one. In that
        // example i = 10 lands at 27.5625, giving 0.4375 of mono[27] plus 0.5625 of mono[28].
        const auto g = static_cast<std::size_t>(position);
        const auto fraction = static_cast<float>(position - static_cast<double>(g));
        if (g + 1 < frames) {
            out[i] = mono[g + 1] * fraction + mono[g] * (1.0f - fraction);
        } else if (g + 1 == frames) {
            // The last frame has no right neighbour, so it is held. Doubling the rate of 4 frames
            // puts output 7 at 3.5, which repeats mono[3].
            out[i] = mono[g];
        } else {
            out[i] = 0.0f;
        }
    }
    if (debug_) {
        logger_.debug(fmt::format("Manual resampling: {} channels → mono, {}Hz → {}Hz", channelCount,
                                  decimalText(sourceRate), decimalText(targetRate)));
    }
    return out;
}

// Collects everything streamAudioFile delivers into one vector. The file's length only guides the
// reservation and does not limit how many samples are returned.
std::vector<float> AudioConverter::resampleAudioFile(const std::filesystem::path& path) const {
    AudioFile file(path);
    std::vector<float> result;
    const double expected = std::ceil(static_cast<double>(file.length()) * targetFormat_.sampleRate /
                                      file.processingFormat().sampleRate) +
                            kSlack;
    result.reserve(static_cast<std::size_t>(std::clamp(expected, 0.0, kMaxReservedSamples)));
    streamAudioFile(file, [&](const float* samples, std::size_t count) {
        result.insert(result.end(), samples, samples + count);
    });
    return result;
}

// Reads the file block by block and passes mono float samples at the target rate to sink. The
// pointer given to sink is into a reused buffer, so sink must copy what it wants to keep.
void AudioConverter::streamAudioFile(AudioFile& file, const Sink& sink) const {
    const AudioFormat source = file.processingFormat();
    const AudioFormat destination = AudioFormat::monoFloat(targetFormat_.sampleRate);
    if (!destination.isValid()) {
        throw AudioConverterError::failedToCreateSourceFormat();
    }
    // About one second of source audio, but at least 4096 frames: 48000 Hz reads 48000 frames at a
    // time, 2000 Hz reads 4096.
    const auto block = static_cast<std::uint32_t>(std::max(4096.0, std::floor(source.sampleRate)));
    AudioPCMBuffer readBuffer = makeBuffer(source, block);

    bool sawData = false;
    bool ended = false;
    // Next block into readBuffer; false at the end. A failure within the last
    // block after data was read is taken as the end of the file.
    const auto readBlock = [&]() -> bool {
        // Once the end is reached, or a late failure is taken for it, later requests must not
        // touch the file again.
        if (ended) {
            return false;
        }
        try {
            if (file.read(readBuffer, block) == 0) {
                ended = true;
                return false;
            }
        } catch (const AudioError&) {
            const std::int64_t remaining = file.length() - file.framePosition();
            // With blocks of 48000 frames, a failure 30000 frames before the end finishes normally
            // with a warning, while one 60000 frames before it is rethrown. A failure before any
            // data is always rethrown, so an unreadable file does not pass as an empty one.
            if (!sawData || remaining > static_cast<std::int64_t>(block)) {
                throw;
            }
            logger_.warning(fmt::format("Read failed {} frames before the estimated end; treating it as end of file",
                                        remaining));
            ended = true;
            return false;
        }
        sawData = true;
        return true;
    };

    // A file already in the wanted format goes straight from the read buffer to sink, without a
    // converter.
    if (source == destination) {
        while (readBlock()) {
            sink(readBuffer.floatChannelData()[0], readBuffer.frameLength());
        }
        return;
    }

    auto converter = makeConverter(source, destination, resamplerQuality_);
    AudioPCMBuffer output =
        makeBuffer(destination, std::ceil(block * destination.sampleRate / source.sampleRate) + kSlack);
    // Ignores the requested count and offers the whole block just read. readBlock refills that
    // same buffer, so the previous block must be used up by then.
    const platform::audio::InputBlock serve = [&](std::uint32_t, InputStatus& status) -> const AudioPCMBuffer* {
        if (!readBlock()) {
            status = InputStatus::endOfStream;
            return nullptr;
        }
        status = InputStatus::haveData;
        return &readBuffer;
    };
    for (ConvertStatus status = ConvertStatus::haveData; status != ConvertStatus::endOfStream;) {
        status = convertOnce(*converter, output, serve);
        // A pass may produce no frames, for example at the end; sink is not called for those.
        if (output.frameLength() > 0) {
            sink(output.floatChannelData()[0], output.frameLength());
        }
    }
}

// Writes the samples to fd as raw floats in the machine's byte order. The descriptor is neither
// opened nor closed here.
void AudioConverter::streamAudioFileToHandle(AudioFile& file, int fd, std::int64_t& counter) const {
    streamAudioFile(file, [&](const float* samples, std::size_t count) {
        const auto* bytes = reinterpret_cast<const char*>(samples);
        std::size_t left = count * sizeof(float);
        // One write normally; a short write continues rather than dropping the rest.
        while (left > 0) {
            const ssize_t written = ::write(fd, bytes, left);
            if (written < 0) {
                // A signal interrupted the call before anything was written, so the same bytes are
                // tried again.
                if (errno == EINTR) {
                    continue;
                }
                throw std::system_error(errno, std::generic_category(), "Writing converted samples failed");
            }
            bytes += written;
            left -= static_cast<std::size_t>(written);
        }
        // Counts samples, not bytes, and only once the whole block is written. If a write throws,
        // counter covers the completed blocks alone. It is added to, not reset, so the caller sets
        // the starting value.
        counter += static_cast<std::int64_t>(count);
    });
}

}  // namespace ombrisonic
