// FFmpeg back end: compressed formats (MP3, Ogg, M4A/AAC...) and anything
// libsndfile does not take.

#include "Decoder.h"
#include "platform/audio/AudioError.h"
#include "platform/loader/SharedLibrary.h"

#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/macros.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::audio::detail {

namespace {

// FFmpeg is opened for the first file this back end reads (libavformat loads
// libavcodec and libavutil), so programs that never decode such a file do not
// load it, nor the hundred libraries it needs. The functions this file calls:
struct LibAv {
    // decltype of the address takes the exact signature from the FFmpeg headers, so calls through
    // the table are type-checked like direct ones. The operand is never evaluated, so these lines
    // create no link-time reference to FFmpeg.
    decltype(&::av_find_best_stream) av_find_best_stream;
    decltype(&::av_frame_alloc) av_frame_alloc;
    decltype(&::av_frame_free) av_frame_free;
    decltype(&::av_frame_unref) av_frame_unref;
    decltype(&::av_get_packed_sample_fmt) av_get_packed_sample_fmt;
    decltype(&::av_log_set_level) av_log_set_level;
    decltype(&::av_packet_alloc) av_packet_alloc;
    decltype(&::av_packet_free) av_packet_free;
    decltype(&::av_packet_unref) av_packet_unref;
    decltype(&::av_read_frame) av_read_frame;
    decltype(&::av_rescale) av_rescale;
    decltype(&::av_rescale_q) av_rescale_q;
    decltype(&::av_sample_fmt_is_planar) av_sample_fmt_is_planar;
    decltype(&::av_strerror) av_strerror;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3;
    decltype(&::avcodec_free_context) avcodec_free_context;
    decltype(&::avcodec_open2) avcodec_open2;
    decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame;
    decltype(&::avcodec_send_packet) avcodec_send_packet;
    decltype(&::avformat_close_input) avformat_close_input;
    decltype(&::avformat_find_stream_info) avformat_find_stream_info;
    decltype(&::avformat_open_input) avformat_open_input;
};

// The major version comes from the headers this code is compiled with. The code reads FFmpeg
// structures directly (streams, codecpar, ch_layout), so the library loaded at run time must share
// their layout. AV_STRINGIFY expands the macro first, so the name ends in the number itself.
constexpr char kLibrary[] = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

// Throws std::runtime_error naming the library when it cannot be loaded; a
// later call tries again.
const LibAv& libav() {
    // A function-local static is initialised once even when several threads arrive together. If
    // the lambda throws, the static stays uninitialised, which is what lets a later call run it
    // again.
    static const LibAv functions = [] {
        // The generic parameter lets one lambda fill members of different pointer types. Functions
        // of libavcodec and libavutil are looked up under the libavformat name too.
        const auto find = [](auto& function, const char* name) { loadFunction(function, kLibrary, name); };
        // Value initialisation sets each pointer to null. A member added to LibAv without a
        // matching find() line compiles but stays null until somebody calls it. The name string is
        // not checked against the member either, so keep the two equal.
        LibAv f{};
        find(f.av_find_best_stream, "av_find_best_stream");
        find(f.av_frame_alloc, "av_frame_alloc");
        find(f.av_frame_free, "av_frame_free");
        find(f.av_frame_unref, "av_frame_unref");
        find(f.av_get_packed_sample_fmt, "av_get_packed_sample_fmt");
        find(f.av_log_set_level, "av_log_set_level");
        find(f.av_packet_alloc, "av_packet_alloc");
        find(f.av_packet_free, "av_packet_free");
        find(f.av_packet_unref, "av_packet_unref");
        find(f.av_read_frame, "av_read_frame");
        find(f.av_rescale, "av_rescale");
        find(f.av_rescale_q, "av_rescale_q");
        find(f.av_sample_fmt_is_planar, "av_sample_fmt_is_planar");
        find(f.av_strerror, "av_strerror");
        find(f.avcodec_alloc_context3, "avcodec_alloc_context3");
        find(f.avcodec_free_context, "avcodec_free_context");
        find(f.avcodec_open2, "avcodec_open2");
        find(f.avcodec_parameters_to_context, "avcodec_parameters_to_context");
        find(f.avcodec_receive_frame, "avcodec_receive_frame");
        find(f.avcodec_send_packet, "avcodec_send_packet");
        find(f.avformat_close_input, "avformat_close_input");
        find(f.avformat_find_stream_info, "avformat_find_stream_info");
        find(f.avformat_open_input, "avformat_open_input");
        // FFmpeg's own chatter (timestamp fix-ups, probe guesses) is not for our
        // users; its real failures reach them as AudioError.
        f.av_log_set_level(AV_LOG_ERROR);
        return f;
    }();
    return functions;
}

// Goes through libav(), so it needs the library loaded. The array starts zeroed, so the returned
// text is terminated whatever av_strerror writes.
std::string errorText(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    libav().av_strerror(code, text.data(), text.size());
    return text.data();
}

// The four deleters share one pattern: FFmpeg's free functions take the address of a pointer and
// null it. Here that is the by-value parameter, a local copy, while unique_ptr drops its own
// pointer itself and never calls a deleter with null.
struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { libav().avformat_close_input(&context); }
};
struct CodecContextFreer {
    void operator()(AVCodecContext* context) const { libav().avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { libav().av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { libav().av_frame_free(&frame); }
};

// Describes the file's samples for fileFormat_ only; the conversion in queueFrame() does not use
// it. Planar formats are first mapped to their packed twin, so S16 and S16P give the same answer.
// Widths without a case of their own share one: 8-bit reports int16 and 64-bit integers report
// int32, while float and unknown formats report float32.
CommonFormat commonFormatOf(AVSampleFormat format) {
    switch (libav().av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_S16: return CommonFormat::int16;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S64: return CommonFormat::int32;
        case AV_SAMPLE_FMT_DBL: return CommonFormat::float64;
        default: return CommonFormat::float32;
    }
}

// Sample i of a channel, scaled to float in [-1, 1].
template <typename T>
float sampleAt(const std::uint8_t* data, std::size_t index);
// Unsigned 8-bit audio has its silence at 128, so that is subtracted first: 0 gives -1, 128 gives
// 0 and 255 gives 127/128, about 0.992.
template <>
float sampleAt<std::uint8_t>(const std::uint8_t* data, std::size_t index) {
    return (static_cast<float>(data[index]) - 128.0f) / 128.0f;
}
// Dividing by 32768 makes -32768 exactly -1, while 32767 stays just below 1.
template <>
float sampleAt<std::int16_t>(const std::uint8_t* data, std::size_t index) {
    return static_cast<float>(reinterpret_cast<const std::int16_t*>(data)[index]) / 32768.0f;
}
// The division is done in double because a float holds only 24 significant bits. The result is
// rounded once at the end, so the largest value, 2147483647, becomes exactly 1.0f.
template <>
float sampleAt<std::int32_t>(const std::uint8_t* data, std::size_t index) {
    return static_cast<float>(static_cast<double>(reinterpret_cast<const std::int32_t*>(data)[index]) / 2147483648.0);
}
template <>
float sampleAt<std::int64_t>(const std::uint8_t* data, std::size_t index) {
    return static_cast<float>(static_cast<double>(reinterpret_cast<const std::int64_t*>(data)[index]) /
                              9223372036854775808.0);
}
// Floating-point samples are passed on as they are, without scaling or clamping; the double
// version below only narrows them.
template <>
float sampleAt<float>(const std::uint8_t* data, std::size_t index) {
    return reinterpret_cast<const float*>(data)[index];
}
template <>
float sampleAt<double>(const std::uint8_t* data, std::size_t index) {
    return static_cast<float>(reinterpret_cast<const double*>(data)[index]);
}

// Appends a decoded frame to per-channel float queues.
template <typename T>
void appendFrame(const AVFrame& frame, bool planar, std::vector<std::vector<float>>& queues) {
    // The queue count stands for the frame's channel count. queueFrame() checks that they agree
    // before calling, otherwise the indexing below would leave the frame's data.
    const auto channels = queues.size();
    const auto count = static_cast<std::size_t>(frame.nb_samples);
    for (std::size_t c = 0; c < channels; ++c) {
        auto& queue = queues[c];
        // New samples go behind those still waiting. Each queue grows by the same count, so all
        // queues stay equally long and the rest of the class can ask queues_[0] for the size.
        const std::size_t base = queue.size();
        queue.resize(base + count);
        if (planar) {
            for (std::size_t i = 0; i < count; ++i) {
                // Planar data has one plane per channel. extended_data is used because the frame's
                // data array has room for only eight planes.
                queue[base + i] = sampleAt<T>(frame.extended_data[c], i);
            }
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                // Packed data interleaves the channels in plane 0. In stereo, sample 2 of channel
                // 1 is at 2 * 2 + 1 = 5.
                queue[base + i] = sampleAt<T>(frame.extended_data[0], i * channels + c);
            }
        }
    }
}

// Pulls packets from the container, decodes them and queues the samples as floats, from which
// read() serves requests of whatever size. position_ counts frames delivered to the caller, not
// frames decoded. open() sets up all the state and rewind() runs it again, so state added here
// that depends on the stream must be reset in open().
class FFmpegDecoder final : public AudioFile::Decoder {
public:
    explicit FFmpegDecoder(const std::filesystem::path& path) : Decoder(path) { open(); }

    // Going back restarts at frame 0, going forward decodes from where it is, so the cost grows
    // with the distance. From position 10000 a seek to 9000 reopens the file and reads 4096, 4096
    // and 808 frames into scratch buffers. read() advances position_, and a decoding error it
    // throws reaches the caller with its own code.
    void seek(std::int64_t frame) override {
        requireOpen();
        if (frame < position_) {
            rewind();
        }
        // Decode forward and drop frames: exact whatever the codec's packet sizes.
        std::vector<std::vector<float>> scratch(queues_.size(), std::vector<float>(4096));
        std::vector<float*> pointers(scratch.size());
        for (std::size_t c = 0; c < scratch.size(); ++c) {
            pointers[c] = scratch[c].data();
        }
        while (position_ < frame) {
            // At most 4096, the size of the scratch arrays, so the narrowing cast cannot lose
            // anything.
            const auto step = static_cast<std::uint32_t>(std::min<std::int64_t>(4096, frame - position_));
            // Zero means the stream ended before the target. position_ then stays at the end, and
            // a later seek backwards still works.
            if (read(pointers.data(), step) == 0) {
                throw AudioError(AudioError::Code::seekFailed,
                                 fmt::format("Cannot seek {} to frame {}: the stream ends at frame {}", quoted(path_),
                                             frame, position_));
            }
        }
    }

    std::uint32_t read(float* const* channels, std::uint32_t frames) override {
        requireOpen();
        if (pendingError_) {
            // Frames decoded before a failure were delivered first; now report it.
            std::exception_ptr error = std::exchange(pendingError_, nullptr);
            std::rethrow_exception(error);
        }
        if (trimToLength_) {
            // With length_ 1000 and position_ 900, a request for 256 frames becomes 100; at
            // position 1000 it becomes 0 and the loop is skipped. The upper bound is the original
            // frames value, so the result fits 32 bits.
            frames = static_cast<std::uint32_t>(std::clamp<std::int64_t>(length_ - position_, 0, frames));
        }
        std::uint32_t produced = 0;
        while (produced < frames) {
            // Frames before queueStart_ have already been delivered. Channel 0 can speak for the
            // others because the queues are equally long.
            const std::size_t queued = queues_[0].size() - queueStart_;
            if (queued > 0) {
                // A request may take part of a decoded frame or span several. With 1152 queued and
                // 1000 wanted, 1000 are copied and the other 152 wait for the next call.
                const auto take = static_cast<std::uint32_t>(std::min<std::size_t>(queued, frames - produced));
                for (std::size_t c = 0; c < queues_.size(); ++c) {
                    std::copy_n(queues_[c].begin() + static_cast<std::ptrdiff_t>(queueStart_), take,
                                channels[c] + produced);
                }
                queueStart_ += take;
                produced += take;
                position_ += take;
                continue;
            }
            // Tested after the queue, so the end is reported only when nothing is left to deliver.
            if (endOfStream_) {
                break;
            }
            try {
                decodeMore();
            } catch (const AudioError&) {
                // With nothing copied yet the error can go straight out. Otherwise the caller must
                // first learn how many frames it got, so the error waits in pendingError_ for the
                // next call.
                if (produced == 0) {
                    throw;
                }
                pendingError_ = std::current_exception();
                break;
            }
        }
        // The container's length is only an estimate: grow it when the stream
        // runs longer, settle it when the stream ends.
        if (position_ > length_ || (endOfStream_ && queues_[0].size() == queueStart_)) {
            // If the estimate was 100000 and the stream ends after 99500 frames, length_ becomes
            // 99500. A read that takes exactly the last queued frames has not seen the end yet, so
            // the length may settle only on the following call.
            length_ = position_;
            lengthSettled_ = endOfStream_;
        }
        return produced;
    }

private:
    // Opens the container and the decoder; sets the formats and the length estimate.
    void open() {
        // rewind() calls this method too, so the flag must not carry over from the previous
        // opening.
        trimToLength_ = false;
        // Null asks avformat_open_input to allocate the context. On failure it frees the context
        // itself, so format_ takes ownership only after the status check.
        AVFormatContext* rawFormat = nullptr;
        int status = libav().avformat_open_input(&rawFormat, path_.c_str(), nullptr, nullptr);
        if (status < 0) {
            fail(status == AVERROR(ENOENT) ? AudioError::Code::fileNotFound
                 : status == AVERROR_INVALIDDATA ? AudioError::Code::corruptFile
                                                 : AudioError::Code::openFailed,
                 "cannot be opened", status);
        }
        format_.reset(rawFormat);
        status = libav().avformat_find_stream_info(format_.get(), nullptr);
        if (status < 0) {
            fail(AudioError::Code::corruptFile, "has no readable stream information", status);
        }
        const AVCodec* codec = nullptr;
        // The two -1 arguments express no preference for a stream. The result is either a stream
        // index or a negative error, and codec receives the matching decoder.
        status = libav().av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (status == AVERROR_STREAM_NOT_FOUND) {
            fail(AudioError::Code::openFailed, "has no audio stream", status);
        }
        if (status < 0 || codec == nullptr) {
            fail(AudioError::Code::unsupportedFormat, "uses a codec that cannot be decoded", status);
        }
        streamIndex_ = status;
        // Points into the container context, which owns it, so it is valid only as long as format_
        // holds that context.
        stream_ = format_->streams[streamIndex_];
        codec_.reset(libav().avcodec_alloc_context3(codec));
        if (!codec_) {
            fail(AudioError::Code::openFailed, "cannot be decoded", AVERROR(ENOMEM));
        }
        status = libav().avcodec_parameters_to_context(codec_.get(), stream_->codecpar);
        // The codec is opened only if its parameters were copied; the single check below covers
        // both steps.
        if (status >= 0) {
            status = libav().avcodec_open2(codec_.get(), codec, nullptr);
        }
        if (status < 0) {
            fail(AudioError::Code::unsupportedFormat, "cannot be decoded", status);
        }
        // Read from the codec context after it was opened, since a decoder may set these values
        // while initialising.
        const int rate = codec_->sample_rate;
        const int channels = codec_->ch_layout.nb_channels;
        if (rate <= 0 || channels <= 0) {
            fail(AudioError::Code::corruptFile, "declares no sample rate or channels", AVERROR_INVALIDDATA);
        }
        // A container may leave the sample format unknown. fileFormat_ then reports float32, and
        // the last field is true only for a known packed format.
        const auto sampleFormat = static_cast<AVSampleFormat>(stream_->codecpar->format);
        fileFormat_ = AudioFormat{static_cast<double>(rate), static_cast<std::uint32_t>(channels),
                                  sampleFormat == AV_SAMPLE_FMT_NONE ? CommonFormat::float32
                                                                     : commonFormatOf(sampleFormat),
                                  sampleFormat != AV_SAMPLE_FMT_NONE && !libav().av_sample_fmt_is_planar(sampleFormat)};
        // read() fills one float array per channel, hence float32 with the last field false.
        processingFormat_ = AudioFormat{static_cast<double>(rate), static_cast<std::uint32_t>(channels),
                                        CommonFormat::float32, false};
        if (stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0) {
            // Converts from the stream's time base to frames: a duration of 2500 in units of
            // 1/1000 s at 44100 Hz is 110250 frames.
            length_ = libav().av_rescale_q(stream_->duration, stream_->time_base, AVRational{1, rate});
            // MP4 stores the exact length (its edit list) but the decoder
            // still delivers the codec's end padding: stop at the length.
            const std::string_view demuxer = format_->iformat->name;
            // FFmpeg names this demuxer with a comma-separated list of formats, so the name is
            // searched rather than compared.
            trimToLength_ = demuxer.find("mp4") != std::string_view::npos;
        } else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
            // The container's duration counts in AV_TIME_BASE units, microseconds: 2500000 at
            // 44100 Hz is again 110250 frames. If neither duration is known, length_ keeps its
            // value, which is 0 at the first opening, and read() raises it as frames are
            // delivered.
            length_ = libav().av_rescale(format_->duration, rate, AV_TIME_BASE);
        }
        packet_.reset(libav().av_packet_alloc());
        frame_.reset(libav().av_frame_alloc());
        if (!packet_ || !frame_) {
            fail(AudioError::Code::openFailed, "cannot be decoded", AVERROR(ENOMEM));
        }
        // There is at least one channel after the check above, so queues_[0] exists once open()
        // succeeds. Before this line it may not, which is why errors in open() go through fail()
        // and not readFailure().
        queues_.assign(static_cast<std::size_t>(channels), {});
        queueStart_ = 0;
        position_ = 0;
        endOfStream_ = false;
        drainingDecoder_ = false;
        pendingError_ = nullptr;
    }

    // frame_ is the last resource open() allocates and rewind() clears it on failure, so it tells
    // whether the decoder is usable. After a failed reopening each later read or seek ends here
    // instead of using null contexts.
    void requireOpen() const {
        if (!frame_) {
            throw AudioError(AudioError::Code::readFailed,
                             fmt::format("Audio file {} could not be reopened after a seek", quoted(path_)));
        }
    }

    [[noreturn]] void fail(AudioError::Code code, const char* what, int status) const {
        throw AudioError(code, fmt::format("Audio file {} {}: {}", quoted(path_), what, errorText(status)));
    }

    // Back to frame 0 by opening the file again: seeking the container to its
    // start does not bring back the decoder's start-up trimming.
    void rewind() {
        // open() overwrites length_ with the container's estimate, so a length found by reaching
        // the end is saved here and restored below. An unsettled one is left to open().
        const std::int64_t knownLength = length_;
        const bool settled = lengthSettled_;
        // Everything is released before the file is opened again, the users of the container first
        // and the container last.
        frame_.reset();
        packet_.reset();
        codec_.reset();
        format_.reset();
        try {
            open();
        } catch (const AudioError&) {
            // The file changed or vanished since it was opened: nothing more can be read.
            frame_.reset();
            packet_.reset();
            codec_.reset();
            format_.reset();
            throw;
        }
        if (settled) {
            length_ = knownLength;
            lengthSettled_ = true;
        }
    }

    // Decodes until at least one frame was queued or the stream has ended.
    void decodeMore() {
        // read() calls this only when all queued frames were delivered, so this empties the queues
        // and before is 0.
        compactQueues();
        const std::size_t before = queues_[0].size();
        while (queues_[0].size() == before && !endOfStream_) {
            // Output is collected before more input is sent, because one packet can yield several
            // frames. A packet is read only when the decoder asks with EAGAIN. A frame without
            // samples leaves the queue size unchanged, and the loop goes on.
            const int received = libav().avcodec_receive_frame(codec_.get(), frame_.get());
            if (received >= 0) {
                queueFrame();
                // The samples were copied into the queues, so the decoder's buffers can be
                // released.
                libav().av_frame_unref(frame_.get());
                continue;
            }
            if (received == AVERROR_EOF) {
                endOfStream_ = true;
                break;
            }
            if (received != AVERROR(EAGAIN)) {
                readFailure(AudioError::Code::corruptFile, received);
            }
            // After the last packet no further input can come, so a decoder still asking for some
            // is treated as finished; otherwise the loop would keep reading past the end.
            if (drainingDecoder_) {
                endOfStream_ = true;
                break;
            }
            sendNextPacket();
        }
    }

    void sendNextPacket() {
        const int status = libav().av_read_frame(format_.get(), packet_.get());
        if (status == AVERROR_EOF) {
            // The end of the file is not the end of the audio: the decoder may hold delayed
            // frames. A null packet makes it hand them out, and decodeMore() keeps collecting
            // until it reports the end.
            drainingDecoder_ = true;
            libav().avcodec_send_packet(codec_.get(), nullptr);
            return;
        }
        if (status < 0) {
            readFailure(status == AVERROR_INVALIDDATA ? AudioError::Code::corruptFile : AudioError::Code::readFailed,
                        status);
        }
        if (packet_->stream_index == streamIndex_) {
            const int sent = libav().avcodec_send_packet(codec_.get(), packet_.get());
            // Released before the result is checked, so the packet is not kept when readFailure()
            // throws.
            libav().av_packet_unref(packet_.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                readFailure(AudioError::Code::corruptFile, sent);
            }
        } else {
            // Packets of other streams, such as cover art or video, are dropped; decodeMore() then
            // asks for the next one.
            libav().av_packet_unref(packet_.get());
        }
    }

    void queueFrame() {
        const AVFrame& frame = *frame_;
        // The queues and the caller's arrays were sized for the format found at opening, and
        // nothing here resamples or remixes, so a change in mid-stream ends in an error.
        if (frame.ch_layout.nb_channels != static_cast<int>(queues_.size()) ||
            frame.sample_rate != static_cast<int>(processingFormat_.sampleRate)) {
            throw AudioError(AudioError::Code::unsupportedFormat,
                             fmt::format("Audio file {} changes its channel count or sample rate mid-stream",
                                         quoted(path_)));
        }
        const auto format = static_cast<AVSampleFormat>(frame.format);
        const bool planar = libav().av_sample_fmt_is_planar(format) != 0;
        // The sample type is chosen once per frame, which leaves the copying loops in
        // appendFrame() without a test per sample.
        switch (libav().av_get_packed_sample_fmt(format)) {
            case AV_SAMPLE_FMT_U8: appendFrame<std::uint8_t>(frame, planar, queues_); break;
            case AV_SAMPLE_FMT_S16: appendFrame<std::int16_t>(frame, planar, queues_); break;
            case AV_SAMPLE_FMT_S32: appendFrame<std::int32_t>(frame, planar, queues_); break;
            case AV_SAMPLE_FMT_S64: appendFrame<std::int64_t>(frame, planar, queues_); break;
            case AV_SAMPLE_FMT_FLT: appendFrame<float>(frame, planar, queues_); break;
            case AV_SAMPLE_FMT_DBL: appendFrame<double>(frame, planar, queues_); break;
            default:
                throw AudioError(AudioError::Code::unsupportedFormat,
                                 fmt::format("Audio file {} decodes to an unknown sample format", quoted(path_)));
        }
    }

    void compactQueues() {
        if (queueStart_ == 0) {
            return;
        }
        // Erasing shifts whatever remains, so it is done here before decoding and not after each
        // read, which only moves queueStart_.
        for (auto& queue : queues_) {
            queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(queueStart_));
        }
        queueStart_ = 0;
    }

    [[noreturn]] void readFailure(AudioError::Code code, int status) const {
        // Delivered plus still queued frames give the number decoded so far: position 5000 with
        // 152 frames waiting reports frame 5152.
        throw AudioError(code, fmt::format("Audio file {} cannot be decoded after frame {}: {}", quoted(path_),
                                           position_ + static_cast<std::int64_t>(queues_[0].size() - queueStart_),
                                           errorText(status)));
    }

    // Members are destroyed in reverse order, so the frame, packet and codec go before the
    // container, as in rewind().
    std::unique_ptr<AVFormatContext, FormatContextCloser> format_;
    std::unique_ptr<AVCodecContext, CodecContextFreer> codec_;
    std::unique_ptr<AVPacket, PacketFreer> packet_;
    std::unique_ptr<AVFrame, FrameFreer> frame_;
    AVStream* stream_ = nullptr;
    int streamIndex_ = -1;
    std::vector<std::vector<float>> queues_;  // decoded, not yet delivered frames per channel
    std::size_t queueStart_ = 0;
    bool drainingDecoder_ = false;
    bool endOfStream_ = false;
    bool trimToLength_ = false;
    bool lengthSettled_ = false;  // the end was reached: length_ is the decoded count  // the declared length is exact and the decoder overshoots it
    // Set when a read failed after it had already copied frames; the next read throws it. A seek
    // backwards discards it, since open() clears it.
    std::exception_ptr pendingError_;
};

}  // namespace

std::unique_ptr<AudioFile::Decoder> openFFmpegDecoder(const std::filesystem::path& path) {
    try {
        // Loads the library up front so that a failure becomes an AudioError naming the file. Once
        // this has succeeded the table exists, and the later libav() calls in the decoder just
        // return it.
        libav();
    } catch (const std::runtime_error& error) {
        throw AudioError(AudioError::Code::openFailed,
                         fmt::format("Audio file {} needs FFmpeg: {}", quoted(path), error.what()));
    }
    // Outside the try block, so errors from opening the file keep their own code and text.
    return std::make_unique<FFmpegDecoder>(path);
}

}  // namespace platform::audio::detail
