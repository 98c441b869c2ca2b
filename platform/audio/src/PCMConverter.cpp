/*
 * Converts PCM blocks between sample formats, whole-number rates and channel counts through a
 * libswresample context, using function pointers looked up at run time. The public class forwards
 * to Impl, whose convert pulls: it empties the resampler into the output buffer, then feeds input
 * kept from the last block, and asks the callback for another block only when nothing is kept.
 * When the callback reports the end, the context is flushed over as many calls as the tail needs,
 * and later calls then give no frames until reset builds a new context. Setup and conversion
 * failures surface as AudioError.
 */
#include "platform/audio/PCMConverter.h"

#include "platform/audio/AudioError.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "platform/loader/SharedLibrary.h"

#include <fmt/format.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/macros.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

namespace platform::audio {

namespace {

// libswresample (with libavutil, which it loads) is opened for the first
// converter, so programs that never convert audio do not load it, nor the
// libraries libavutil needs. The functions this file calls:
struct LibSwresample {
    // Taking each type from the header's own declaration keeps the pointers in step with the
    // headers. The operand of decltype is not evaluated, so this creates no link-time reference to
    // the library.
    decltype(&::av_channel_layout_default) av_channel_layout_default;
    decltype(&::av_channel_layout_uninit) av_channel_layout_uninit;
    decltype(&::av_opt_set_double) av_opt_set_double;
    decltype(&::av_opt_set_int) av_opt_set_int;
    decltype(&::av_strerror) av_strerror;
    decltype(&::swr_alloc_set_opts2) swr_alloc_set_opts2;
    decltype(&::swr_convert) swr_convert;
    decltype(&::swr_free) swr_free;
    decltype(&::swr_get_out_samples) swr_get_out_samples;
    decltype(&::swr_init) swr_init;
    decltype(&::swr_set_matrix) swr_set_matrix;
};

// The major version of the headers becomes part of the file name (a major of 5 gives
// libswresample.so.5), so the library opened has the binary interface these declarations describe.
constexpr char kLibrary[] = "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR);

// Throws std::runtime_error naming the library when it cannot be loaded; a
// later call tries again.
const LibSwresample& libswresample() {
    static const LibSwresample functions = [] {
        // The generic parameter lets one lambda fill pointers of different types; each name has to
        // match the member it is paired with.
        const auto find = [](auto& function, const char* name) { loadFunction(function, kLibrary, name); };
        LibSwresample f{};
        find(f.av_channel_layout_default, "av_channel_layout_default");
        find(f.av_channel_layout_uninit, "av_channel_layout_uninit");
        find(f.av_opt_set_double, "av_opt_set_double");
        find(f.av_opt_set_int, "av_opt_set_int");
        find(f.av_strerror, "av_strerror");
        find(f.swr_alloc_set_opts2, "swr_alloc_set_opts2");
        find(f.swr_convert, "swr_convert");
        find(f.swr_free, "swr_free");
        find(f.swr_get_out_samples, "swr_get_out_samples");
        find(f.swr_init, "swr_init");
        find(f.swr_set_matrix, "swr_set_matrix");
        return f;
    }();
    return functions;
}

}  // namespace

// Named, not anonymous: PCMConverter::Impl holds one.
namespace pcm_converter_detail {
// swr_free takes the address of a pointer and nulls it, which here only touches the by-value
// parameter. A context can only have come from the loaded library, so the lookup here does not
// load anything.
struct SwrFreer {
    void operator()(SwrContext* context) const { libswresample().swr_free(&context); }
};
using SwrPointer = std::unique_ptr<SwrContext, SwrFreer>;
}  // namespace pcm_converter_detail

namespace {

using pcm_converter_detail::SwrPointer;

// The zeroed buffer has the size libavutil sets aside for its messages, so the text is terminated
// when it is turned into a string.
std::string errorText(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    libswresample().av_strerror(code, text.data(), text.size());
    return text.data();
}

// Planar formats keep one plane per channel, interleaved ones a single plane. float32 leaves the
// switch for the shared last return, so the function returns on each path.
AVSampleFormat sampleFormatOf(const AudioFormat& format) {
    const bool planar = !format.interleaved;
    switch (format.commonFormat) {
        case CommonFormat::int16: return planar ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S16;
        case CommonFormat::int32: return planar ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_S32;
        case CommonFormat::float64: return planar ? AV_SAMPLE_FMT_DBLP : AV_SAMPLE_FMT_DBL;
        case CommonFormat::float32: break;
    }
    return planar ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_FLT;
}

// swresample takes integer rates; 384 kHz is far above any real stream.
int integerRate(double rate) {
    // Writing the range test as a negation also rejects NaN, for which both comparisons are false.
    // 44100.0 gives 44100, while 44100.5, 0.5 and 2000000.0 give 0, the value the constructor
    // takes as a refusal. Within this range the cast to int is exact.
    constexpr double kMaxRate = 1'000'000.0;
    if (!(rate >= 1.0 && rate <= kMaxRate) || std::floor(rate) != rate) {
        return 0;
    }
    return static_cast<int>(rate);
}

std::string describe(const AudioFormat& format) {
    // Indexed by the enumerator's numeric value without a bounds check, so the order has to follow
    // CommonFormat and a new enumerator needs an entry here.
    static constexpr std::array<const char*, 4> names{"float32", "int16", "int32", "float64"};
    return fmt::format("{} Hz, {} channel(s), {}{}", format.sampleRate, format.channelCount,
                       names[static_cast<std::size_t>(format.commonFormat)],
                       format.interleaved ? " interleaved" : "");
}

[[noreturn]] void unsupported(const AudioFormat& in, const AudioFormat& out, const std::string& why) {
    throw AudioError(AudioError::Code::unsupportedFormat,
                     fmt::format("Cannot convert {} to {}: {}", describe(in), describe(out), why));
}

// Tries the soxr engine on a throwaway context. The option alone proves little: a library built
// without soxr shows it when swr_init fails.
bool probeSoxr() {
    try {
        const auto& swr = libswresample();
        SwrContext* context = nullptr;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        // The output side comes first in this call, so the probe is set up for 48000 Hz down to
        // 16000 Hz.
        if (swr.swr_alloc_set_opts2(&context, &mono, AV_SAMPLE_FMT_FLTP, 16000, &mono, AV_SAMPLE_FMT_FLTP, 48000, 0,
                                    nullptr) < 0) {
            return false;
        }
        // Frees the probe context on return, whether or not the engine could be started.
        SwrPointer owner(context);
        return swr.av_opt_set_int(context, "resampler", SWR_ENGINE_SOXR, 0) >= 0 && swr.swr_init(context) >= 0;
    } catch (const std::runtime_error&) {
        return false;  // no library, no engine
    }
}

// Input buffers without frames still need valid plane pointers.
std::array<const std::uint8_t*, 64> emptyPlanes() {
    static const std::uint8_t dummy[16] = {};
    std::array<const std::uint8_t*, 64> planes{};
    planes.fill(dummy);
    return planes;
}

}  // namespace

// Holds the resampler context, the unread rest of the last input block and the stream's state. The
// state moves from running to draining to ended, and only build takes it back.
class PCMConverter::Impl {
public:
    Impl(const AudioFormat& inputFormat, const AudioFormat& outputFormat, ResamplerQuality quality)
        : input_(inputFormat), output_(outputFormat), quality_(quality) {
        try {
            // Loading first, inside the try, turns a missing library into an AudioError here
            // instead of a bare runtime_error from some later step.
            libswresample();
        } catch (const std::runtime_error& error) {
            throw AudioError(AudioError::Code::conversionFailed, std::string("Cannot convert audio: ") + error.what());
        }
        if (!inputFormat.isValid() || !outputFormat.isValid()) {
            unsupported(inputFormat, outputFormat, "invalid format");
        }
        inRate_ = integerRate(inputFormat.sampleRate);
        outRate_ = integerRate(outputFormat.sampleRate);
        if (inRate_ == 0 || outRate_ == 0) {
            unsupported(inputFormat, outputFormat, "sample rates must be whole numbers from 1 to 1000000");
        }
        // run, feedPending and emptyPlanes use fixed arrays of 64 plane pointers, and a planar
        // format needs one per channel. Raising this limit means raising those sizes too.
        if (inputFormat.channelCount > 64 || outputFormat.channelCount > 64) {
            unsupported(inputFormat, outputFormat, "more than 64 channels");
        }
        build();
    }

    // Serves both construction and reset. The new context is completed in a local and moved into
    // the member last, so if a step throws during a reset the old context and its state stay as
    // they were.
    void build() {
        AVChannelLayout inLayout{};
        AVChannelLayout outLayout{};
        const auto& swr = libswresample();
        // Only the channel count is known, so the library's usual layout for it is assumed, such
        // as stereo for 2.
        swr.av_channel_layout_default(&inLayout, static_cast<int>(input_.channelCount));
        swr.av_channel_layout_default(&outLayout, static_cast<int>(output_.channelCount));
        SwrContext* raw = nullptr;
        const int status = swr.swr_alloc_set_opts2(&raw, &outLayout, sampleFormatOf(output_), outRate_, &inLayout,
                                                   sampleFormatOf(input_), inRate_, 0, nullptr);
        // The context has its own copies of the layouts by now. They are released before the
        // status test because that test can throw.
        swr.av_channel_layout_uninit(&inLayout);
        swr.av_channel_layout_uninit(&outLayout);
        if (status < 0) {
            unsupported(input_, output_, errorText(status));
        }
        SwrPointer context(raw);
        // Matrix and options have to be set before swr_init, which builds the mixing and filter
        // tables from them.
        setMatrix(context.get());
        setQuality(context.get());
        const int initialised = libswresample().swr_init(context.get());
        if (initialised < 0) {
            unsupported(input_, output_, errorText(initialised));
        }
        context_ = std::move(context);
        draining_ = false;
        ended_ = false;
        // Zero frames marks whatever bytes remain in pending_ as stale, so a reset drops the
        // unread rest of the last block.
        pendingFrames_ = 0;
        pendingOffset_ = 0;
        bytesPerPlaneFrame_ = input_.bytesPerFrame();
    }

    // Loops until the output is full (haveData), the callback has nothing at the moment
    // (inputRanDry) or the tail is out (endOfStream). The last two can come with a partly filled
    // buffer, so callers need to read its frame length for each status.
    ConvertStatus convert(AudioPCMBuffer& output, const InputBlock& input) {
        if (output.format() != output_) {
            throw AudioError(AudioError::Code::invalidArgument,
                             fmt::format("Converter output buffer is {}, expected {}", describe(output.format()),
                                         describe(output_)));
        }
        if (output.frameCapacity() == 0) {
            throw AudioError(AudioError::Code::invalidArgument, "Converter output buffer has no room for a frame");
        }
        output.setFrameLength(0);
        if (ended_) {
            return ConvertStatus::endOfStream;
        }
        const std::uint32_t capacity = output.frameCapacity();
        std::uint32_t produced = 0;
        const auto planes = emptyPlanes();
        while (true) {
            // What the resampler already holds comes out first (or its tail once input ended).
            if (produced < capacity) {
                // With empty planes and a count of 0 the resampler hands over what it has ready
                // and stays open for input. With null it also flushes the samples its filter was
                // holding back.
                const int got = run(output, produced, draining_ ? nullptr : planes.data(), 0);
                produced += static_cast<std::uint32_t>(got);
                // A flush that leaves room means the tail is used up. With a capacity of 480, a
                // flush of 100 frames ends the stream at once; one of exactly 480 returns
                // haveData, and the next call flushes again, gets 0 frames and reports the end
                // with an empty buffer.
                if (draining_ && produced < capacity) {
                    ended_ = true;
                    output.setFrameLength(produced);
                    return ConvertStatus::endOfStream;
                }
            }
            if (produced == capacity) {
                output.setFrameLength(produced);
                return ConvertStatus::haveData;
            }
            // Input kept from an earlier block goes in no faster than the output can take it.
            if (pendingFrames_ > 0) {
                feedPending(output, produced);
                continue;
            }
            // A callback that leaves the status untouched ends the stream.
            InputStatus status = InputStatus::endOfStream;
            // Set before the callback runs, so the frames made so far are already counted if it
            // reports noDataNow.
            output.setFrameLength(produced);
            const AudioPCMBuffer* block = input(framesWanted(capacity - produced), status);
            // Nothing is marked as ended here, so a later call carries on with the same resampler
            // state.
            if (status == InputStatus::noDataNow) {
                return ConvertStatus::inputRanDry;
            }
            // A block returned together with this status is not read.
            if (status == InputStatus::endOfStream) {
                draining_ = true;
                continue;
            }
            // A missing or empty block is not an end: the callback is asked again. To leave the
            // loop without data it has to report noDataNow.
            if (block == nullptr || block->frameLength() == 0) {
                continue;
            }
            if (block->format() != input_) {
                throw AudioError(AudioError::Code::invalidArgument,
                                 fmt::format("Converter input buffer is {}, expected {}", describe(block->format()),
                                             describe(input_)));
            }
            // Reached only with pendingFrames_ at 0, so no unread input is overwritten.
            keep(*block);
        }
    }

    AudioFormat input_;
    AudioFormat output_;
    ResamplerQuality quality_;

private:
    // One swr_convert into the output buffer from frame `offset`.
    int run(AudioPCMBuffer& output, std::uint32_t offset, const std::uint8_t* const* in, int inFrames) {
        std::array<std::uint8_t*, 64> out{};
        // Frames from earlier rounds of the same convert call stay in front: at 4 bytes per frame,
        // an offset of 100 starts writing 400 bytes into each plane.
        const std::size_t byteOffset = std::size_t{offset} * output.format().bytesPerFrame();
        for (std::uint32_t b = 0; b < output.bufferCount(); ++b) {
            out[b] = output.bufferData(b) + byteOffset;
        }
        const int room = static_cast<int>(output.frameCapacity() - offset);
        // Returns the frames written per channel, or a negative error code. The context keeps
        // whatever does not fit in the room given.
        const int got = libswresample().swr_convert(context_.get(), out.data(), room,
                                                    const_cast<const std::uint8_t**>(in), inFrames);
        if (got < 0) {
            throw AudioError(AudioError::Code::conversionFailed,
                             fmt::format("Resampling {} to {} failed: {}", describe(input_), describe(output_),
                                         errorText(got)));
        }
        return got;
    }

    // Copies the block: it is only valid until the callback is called again.
    void keep(const AudioPCMBuffer& block) {
        const std::size_t bytesPerPlane = std::size_t{block.frameLength()} * bytesPerPlaneFrame_;
        // One entry per plane. The vectors persist between blocks, so assign can reuse their
        // storage when sizes are similar.
        pending_.resize(block.bufferCount());
        for (std::uint32_t b = 0; b < block.bufferCount(); ++b) {
            pending_[b].assign(block.bufferData(b), block.bufferData(b) + bytesPerPlane);
        }
        pendingFrames_ = block.frameLength();
        pendingOffset_ = 0;
    }

    // Feeds the largest part of the kept input whose output fits the room
    // left (at least one frame), so the resampler never has to hold input
    // back for want of output space.
    void feedPending(AudioPCMBuffer& output, std::uint32_t& produced) {
        // More than zero here, since convert returns before this point once the buffer is full.
        const std::int64_t room = output.frameCapacity() - produced;
        // First guess from the ratio of the rates: room for 480 frames at 48000 Hz takes 160
        // frames of 16000 Hz input.
        std::int64_t frames = std::min<std::int64_t>(
            pendingFrames_, static_cast<std::int64_t>(std::floor(static_cast<double>(room) * inRate_ / outRate_)));
        // swr_get_out_samples gives an upper bound that includes what is already buffered, so the
        // guess can be too large. It then shrinks by an eighth at a time, rounding down: 160, 140,
        // 122, 106.
        while (frames > 1 && libswresample().swr_get_out_samples(context_.get(), static_cast<int>(frames)) > room) {
            frames = frames * 7 / 8;
        }
        // Guarantees progress. With room for 2 frames at 48000 Hz the guess from 16000 Hz input is
        // 0, and feeding nothing would keep convert looping.
        frames = std::max<std::int64_t>(frames, 1);
        std::array<const std::uint8_t*, 64> in{};
        const std::size_t offset = std::size_t{pendingOffset_} * bytesPerPlaneFrame_;
        for (std::size_t b = 0; b < pending_.size(); ++b) in[b] = pending_[b].data() + offset;
        produced += static_cast<std::uint32_t>(run(output, produced, in.data(), static_cast<int>(frames)));
        // Offset and remainder move by the same amount, so their sum stays the length of the kept
        // block.
        pendingOffset_ += static_cast<std::uint32_t>(frames);
        pendingFrames_ -= static_cast<std::uint32_t>(frames);
    }

    // Rounds up and asks for at least one frame: 480 output frames at 48000 Hz want 441 at 44100
    // Hz. This is only a hint to the callback, since keep stores blocks of other lengths as well.
    // The upper clamp keeps the cast in range.
    std::uint32_t framesWanted(std::uint32_t outputFrames) const {
        const double frames = std::ceil(static_cast<double>(outputFrames) * inRate_ / outRate_);
        return static_cast<std::uint32_t>(std::clamp(frames, 1.0, double{std::numeric_limits<std::uint32_t>::max()}));
    }

    void setMatrix(SwrContext* context) const {
        const std::uint32_t in = input_.channelCount;
        const std::uint32_t out = output_.channelCount;
        if (in == out || (out != 1 && in != 1)) {
            return;  // pass-through, or the library's standard layout mixing
        }
        // N -> mono: equal-weight average; mono -> N: the channel copied.
        std::vector<double> matrix(std::size_t{in} * out, out == 1 ? 1.0 / in : 1.0);
        // The coefficient for output o and input i sits at o * in + i, hence the stride of in.
        // Stereo to mono uses {0.5, 0.5}, so samples of 0.8 and 0.4 give 0.6; mono to stereo uses
        // {1, 1}.
        const int status = libswresample().swr_set_matrix(context, matrix.data(), static_cast<int>(in));
        if (status < 0) {
            unsupported(input_, output_, errorText(status));
        }
    }

    // Trades filter length and phase resolution against work. phase_shift is a power of two: 6
    // gives 64 phases and 14 gives 16384.
    void setQuality(SwrContext* context) const {
        switch (quality_) {
            case ResamplerQuality::fast:
                libswresample().av_opt_set_int(context, "filter_size", 8, 0);
                libswresample().av_opt_set_int(context, "phase_shift", 6, 0);
                break;
            case ResamplerQuality::balanced:
                break;  // swresample's defaults: 32-tap filter, 1024 phases
            case ResamplerQuality::best:
                if (PCMConverter::hasSoxr()) {
                    // soxr has its own precision setting, in bits, in place of the filter options
                    // used by the built-in engine below.
                    libswresample().av_opt_set_int(context, "resampler", SWR_ENGINE_SOXR, 0);
                    libswresample().av_opt_set_int(context, "precision", 28, 0);
                } else {
                    libswresample().av_opt_set_int(context, "filter_size", 64, 0);
                    libswresample().av_opt_set_int(context, "phase_shift", 14, 0);
                    libswresample().av_opt_set_double(context, "cutoff", 0.98, 0);
                }
                break;
        }
    }

    SwrPointer context_;
    // Whole-number forms of the two sample rates, set by the constructor before build needs them
    // and unchanged by a reset.
    int inRate_ = 0;
    int outRate_ = 0;
    std::vector<std::vector<std::uint8_t>> pending_;  // per plane: input not yet fed
    // Frames of pending_ still to be fed; pendingOffset_ counts those already fed.
    std::uint32_t pendingFrames_ = 0;
    std::uint32_t pendingOffset_ = 0;
    // Bytes one input frame takes in one plane; turns frame counts into copy sizes and offsets.
    std::size_t bytesPerPlaneFrame_ = 0;
    bool draining_ = false;  // input ended; the resampler's tail is being flushed
    bool ended_ = false;     // tail delivered: end of stream until reset
};

PCMConverter::PCMConverter(const AudioFormat& inputFormat, const AudioFormat& outputFormat, ResamplerQuality quality)
    : impl_(std::make_unique<Impl>(inputFormat, outputFormat, quality)) {}

// Defined here because destroying the unique_ptr needs the complete Impl. A moved-from converter
// has no Impl and may only be assigned to or destroyed.
PCMConverter::~PCMConverter() = default;
PCMConverter::PCMConverter(PCMConverter&&) noexcept = default;
PCMConverter& PCMConverter::operator=(PCMConverter&&) noexcept = default;

const AudioFormat& PCMConverter::inputFormat() const noexcept { return impl_->input_; }
const AudioFormat& PCMConverter::outputFormat() const noexcept { return impl_->output_; }
ResamplerQuality PCMConverter::quality() const noexcept { return impl_->quality_; }

// Probed once and remembered for the life of the program, including a false that came from a
// library that could not be loaded.
bool PCMConverter::hasSoxr() {
    static const bool available = probeSoxr();
    return available;
}

ConvertStatus PCMConverter::convert(AudioPCMBuffer& output, const InputBlock& input) {
    return impl_->convert(output, input);
}

// Starts a new stream with the same formats and quality. It can throw as the constructor does,
// since the whole context is set up again.
void PCMConverter::reset() { impl_->build(); }

}  // namespace platform::audio
